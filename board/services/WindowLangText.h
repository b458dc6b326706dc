// Puts the language text of an id into a window (a caption, a label, a button).
#pragma once

#include "board/services/TextId.h"
#include "platform/base/WinTypes.h"

class CWnd;
class CMgrLanguage;

// TRUE when the id has a text, which becomes the window's text; FALSE, with the window left as it is, otherwise.
BOOL SetWindowLangText(const CMgrLanguage& language, CWnd* window, TextId id);
