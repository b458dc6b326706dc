// The language table of the user interface, for the helpers that follow the language's texts and reading
// direction (message boxes, mirrored dialogs). The application registers its table once at start-up.
#pragma once

class CMgrLanguage;

void SetUiLanguage(const CMgrLanguage* language);
// Null until the application registers its table.
const CMgrLanguage* GetUiLanguage();
// The right-to-left flag of the registered language; false without one.
bool UiLanguageIsRightToLeft();
