// The filter lists of the Open, Save As and Insert Image dialogs, built from the language texts: pairs of a
// description and its pattern, each closed by a NUL, the list closed by an empty pair.
#pragma once

#include "board/services/MgrLanguage.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// The size of the buffers the builders fill, terminating NUL included.
inline constexpr int kFileDialogFilterChars = 255;

// The pattern of a filter text: what lies between its first "(" and its last character, whatever that last
// character is (a full-width closing parenthesis ends a pattern too); the text less its last character when it
// has no "(".
CString FilterPatternOf(const CString& text);

// Open list (saveList FALSE): the native, iwb and KWF types, and AVI with openWithVideo. Save list: JPEG,
// Bitmap, PNG, PDF, then native and iwb with saveNative, so that a filter's position is its file type + 1;
// with saveKwf2: [native,] PDF, [iwb,] KWF2. Entries that would not fit the buffer are left out whole.
void BuildFileDialogFilter(const CMgrLanguage& language, wchar_t* buffer, BOOL openWithVideo, BOOL saveList,
                           BOOL saveNative, BOOL saveKwf2);
// JPEG, Bitmap and PNG.
void BuildImageFileFilter(const CMgrLanguage& language, wchar_t* buffer);
