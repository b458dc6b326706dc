/*
 * Looks a text up in the UI language; if it is missing or empty there, the built-in table is
 * tried, and failing both the result is an empty string.
 */
#include "board/panels/PanelText.h"

#include "board/services/BuiltInTexts.h"
#include "board/services/MgrLanguage.h"
#include "board/services/UiLanguage.h"

CString PanelText(TextId id)
{
    CString text;
    if (const CMgrLanguage* language = GetUiLanguage(); language && language->Lookup(id, text) && !text.IsEmpty())
        return text;
    for (const BuiltInText& t : BuiltInTexts())
        if (t.id == id)
            return CString(t.text);
    return CString();
}
