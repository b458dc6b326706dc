/*
 * Checks that SetWindowLangText puts the language table's text for an id into a window's caption
 * and returns true. When the id has no text, or the window is null, it returns false and leaves
 * the caption as it was.
 */
#include <gtest/gtest.h>

#include "board/services/MgrLanguage.h"
#include "board/services/WindowLangText.h"
#include "platform/window/AfxWnd.h"
#include "platform/window/WinUser.h"

TEST(WindowLangText, SetsTheTextOnlyWhenTheIdHasOne)
{
    CMgrLanguage language;
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, L"before", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));

    // An empty table has no texts.
    EXPECT_FALSE(SetWindowLangText(language, &window, static_cast<TextId>(517)));
    CString text;
    window.GetWindowText(text);
    EXPECT_EQ(text, L"before");

    ASSERT_TRUE(language.LoadDefaultTexts());
    // Text 517 is set explicitly after loading the defaults, so the test does not depend on what
    // the default table holds.
    language.Texts[static_cast<TextId>(517)] = L"Slatewise caption";
    EXPECT_TRUE(SetWindowLangText(language, &window, static_cast<TextId>(517)));
    window.GetWindowText(text);
    EXPECT_EQ(text, L"Slatewise caption");

    language.Texts.erase(static_cast<TextId>(517));
    EXPECT_FALSE(SetWindowLangText(language, &window, static_cast<TextId>(517)));
    window.GetWindowText(text);
    // A failed lookup keeps the old caption rather than clearing it.
    EXPECT_EQ(text, L"Slatewise caption");
    EXPECT_FALSE(SetWindowLangText(language, nullptr, static_cast<TextId>(1)));
    window.DestroyWindow();
}
