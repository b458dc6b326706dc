/*
 * Checks IsImpressShowWindow against a table of candidate windows, each paired with the list of
 * all windows on the display. In the table, a window counts as the show window when it covers the
 * whole primary screen and either has no class, is override-redirect and shares its client with a
 * LibreOffice window, or has LibreOffice's class and is full-screen.
 */
#include <gtest/gtest.h>

#include "board/slideshow/ShowWindowClass.h"
#include "platform/window/Display.h"

namespace {

using platform::window::DisplayWindow;

// Builds a display window whose id is client + 1, with instance "libreoffice" only when a class is
// given and empty otherwise.
DisplayWindow W(unsigned long client, std::string klass, RECT rect, bool overrideRedirect, bool fullscreen = false)
{
    DisplayWindow w;
    w.id = client + 1;
    w.client = client;
    w.instance = klass.empty() ? "" : "libreoffice";
    w.klass = std::move(klass);
    w.rect = rect;
    w.overrideRedirect = overrideRedirect;
    w.fullscreen = fullscreen;
    return w;
}

TEST(ShowWindowClass, OnlyAFullScreenWindowOfALibreOfficeProgramIsTheShowWindow)
{
    const RECT screen = platform::display::PrimaryRect();
    // The primary screen less 100 px on the right, so it is not the whole screen.
    RECT part = screen;
    part.right -= 100;
    // An ordinary LibreOffice window of client 0x200000; adding it to the list is how a case says
    // the program runs.
    const DisplayWindow office = W(0x200000, "libreoffice-impress", RECT{40, 40, 800, 600}, false);
    const struct {
        const char* what;
        DisplayWindow window;
        bool officeRuns;
        bool show;
    } cases[] = {
        {"the X11 show window: no class, kept from the window manager, the whole screen",
         W(0x200000, "", screen, true), true, true},
        {"the same without a LibreOffice window of its program", W(0x200000, "", screen, true), false, false},
        {"a window of another program", W(0x400000, "", screen, true), true, false},
        {"a show window with LibreOffice's own class, full-screen under a window manager",
         W(0x200000, "libreoffice-impress", screen, false, true), false, true},
        {"a maximised document window", W(0x200000, "libreoffice-impress", screen, false), true, false},
        {"not the whole screen", W(0x200000, "", part, true), true, false},
        {"a menu", W(0x200000, "", RECT{300, 300, 450, 500}, true), true, false},
    };
    // The candidate is always in the list of all windows, and the office window is added only for
    // cases where officeRuns is set.
    for (const auto& c : cases) {
        std::vector<DisplayWindow> all{c.window};
        if (c.officeRuns)
            all.push_back(office);
        EXPECT_EQ(IsImpressShowWindow(c.window, all), c.show) << c.what;
    }
}

}  // namespace
