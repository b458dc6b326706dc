/*
 * Looks up an id's text in the language table and sets it as the window's text.
 */
#include "board/services/WindowLangText.h"

#include "board/services/MgrLanguage.h"
#include "platform/window/AfxWnd.h"

BOOL SetWindowLangText(const CMgrLanguage& language, CWnd* window, TextId id)
{
    CString text;
    if (!window || !language.Lookup(id, text))
        return FALSE;
    window->SetWindowText(text);
    return TRUE;
}
