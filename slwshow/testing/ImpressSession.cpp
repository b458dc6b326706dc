/*
 * Runs a private LibreOffice for tests and drives it over UNO. Start writes a profile, forks the
 * office into its own process group and polls until a bridge on the session's pipe connects,
 * launching again whenever the child has ended. CreatePresentation needs that bridge's context,
 * and StartShow needs the presentation made last. Readiness is checked on two sides: the UNO
 * controller must report an active show and a slide index, and the X display must show a
 * full-screen override-redirect window whose pixel at one fifth of the width and three tenths of
 * the height has the slide's colour. Kill ends the process group, reaps it and drops the show and
 * the bridge; the destructor calls it.
 */
#include "slwshow/testing/ImpressSession.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/presentation/XPresentation2.hpp>
#include <com/sun/star/presentation/XPresentationSupplier.hpp>
#include <com/sun/star/presentation/XSlideShowController.hpp>
#include <com/sun/star/text/XTextRange.hpp>

#include "slwshow/impress/UnoBridge.h"

// Last: Xlib's macros would clash with UNO's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace css;

namespace slwshow::testing {

// Holding the UNO references here keeps UNO headers out of ImpressSession.h. `show` is set by
// CreatePresentation and cleared by Kill.
struct ImpressSession::Uno {
    impress::Bridge bridge;
    uno::Reference<presentation::XPresentation2> show;
};

namespace {

using Clock = std::chrono::steady_clock;

// Each slide's rectangle, which covers a fifth of the width and three tenths of the height.
const sal_Int32 kSlideColours[] = {0xC00000, 0x00A000, 0x0000C0, 0xC0C000};

std::string Text(const rtl::OUString& s)
{
    // The string is built from the pointer and the length, so it keeps every byte of the converted
    // text.
    const rtl::OString utf8 = rtl::OUStringToOString(s, RTL_TEXTENCODING_UTF8);
    return std::string(utf8.getStr(), utf8.getLength());
}

// Polls a condition until it holds or the deadline passes; the office answers on its own time.
template <class F>
bool Until(F&& f, std::chrono::milliseconds limit)
{
    // The condition is always tried once, even with a zero limit. There are 100 ms between tries,
    // and one slow try (such as a Connect) can end past the deadline.
    const auto end = Clock::now() + limit;
    for (;;) {
        if (f())
            return true;
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// A fresh profile that starts without the first-start dialogs and the template chooser of a new presentation.
bool WriteProfile(const std::string& folder)
{
    const std::string user = folder + "/user";
    // Return values are ignored so that an existing folder is reused; a folder that cannot be made
    // shows up only as the file failing to open.
    mkdir(folder.c_str(), 0700);
    mkdir(user.c_str(), 0700);
    std::ofstream out(user + "/registrymodifications.xcu");
    out << R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Impress/Misc"><prop oor:name="StartWithTemplate" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Setup/Office"><prop oor:name="ooSetupInstCompleted" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="UseSystemFileDialog" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";
    // False when the file could not be opened or written.
    return static_cast<bool>(out);
}

}  // namespace

std::string ImpressSession::OfficeProgram()
{
    // Only a program this process may execute counts; otherwise the empty string means "not
    // installed" to Launch and to the tests.
    return access(SLW_SOFFICE_BIN, X_OK) == 0 ? std::string(SLW_SOFFICE_BIN) : std::string();
}

ImpressSession::ImpressSession(std::string display, std::string pipe, std::string folder)
    : m_display(std::move(display)), m_pipe(std::move(pipe)), m_folder(std::move(folder)), m_uno(new Uno)
{
    // The session's own bridge writes to the office it kills; the test process must outlive that.
    signal(SIGPIPE, SIG_IGN);
}

ImpressSession::~ImpressSession() { Kill(); }

bool ImpressSession::Launch()
{
    const std::string program = OfficeProgram();
    if (program.empty()) {
        m_error = "LibreOffice is not installed";
        return false;
    }
    // The accept string's connection part matches the "pipe,name=" description that Start connects
    // with.
    std::vector<std::string> args = {program,
                                     "-env:UserInstallation=file://" + m_folder,
                                     "--accept=pipe,name=" + m_pipe + ";urp;StarOffice.ComponentContext",
                                     "--norestore",
                                     "--nologo",
                                     "--nolockcheck",
                                     "--nodefault"};
    const std::string display = "DISPLAY=" + m_display;
    const pid_t pid = fork();
    if (pid < 0) {
        m_error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // As leader of its own process group, the office can be reached with everything it starts
        // by Kill's kill(-pid).
        setpgid(0, 0);
        // putenv keeps this pointer itself; `display` stays alive because the child never leaves
        // this scope before execv.
        putenv(const_cast<char*>(display.c_str()));
        // The generic X11 window system: no desktop toolkit or session bus is needed on the test display.
        setenv("SAL_USE_VCLPLUGIN", "gen", 1);
        unsetenv("SESSION_MANAGER");
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // If exec fails, the parent later reaps the child with status 127, and Start's loop
        // launches it again until its limit.
        _exit(127);
    }
    m_pid = pid;
    return true;
}

bool ImpressSession::Reap(bool wait)
{
    if (m_pid <= 0)
        return true;
    int status = 0;
    const pid_t r = waitpid(m_pid, &status, wait ? 0 : WNOHANG);
    // ECHILD means there is no such child left to wait for, so it is treated as already reaped.
    // Resetting m_pid keeps Kill from signalling a process id that could be reused.
    if (r == m_pid || (r < 0 && errno == ECHILD)) {
        m_pid = -1;
        return true;
    }
    // Only a non-blocking wait on a child that is still running gets here (waitpid returned 0).
    return false;
}

bool ImpressSession::Start(std::chrono::milliseconds limit)
{
    if (!WriteProfile(m_folder)) {
        m_error = "cannot write the profile below " + m_folder;
        return false;
    }
    if (!Launch())
        return false;
    const std::string description = "pipe,name=" + m_pipe;
    const bool up = Until(
        [&] {
            if (m_uno->bridge.Connect(description))
                return true;
            // A fresh profile may make the office restart itself once; start it again when it has ended.
            if (Reap(false))
                Launch();
            return false;
        },
        limit);
    if (!up)
        m_error = "LibreOffice did not accept the bridge on \"" + description + "\" in time";
    return up;
}

bool ImpressSession::CreatePresentation(int slides)
{
    try {
        // This needs the context of a bridge that Start connected.
        uno::Reference<frame::XDesktop2> desktop = frame::Desktop::create(m_uno->bridge.Context());
        uno::Reference<lang::XComponent> document = desktop->loadComponentFromURL(
            "private:factory/simpress", "_blank", 0, uno::Sequence<beans::PropertyValue>());
        uno::Reference<drawing::XDrawPages> pages =
            uno::Reference<drawing::XDrawPagesSupplier>(document, uno::UNO_QUERY_THROW)->getDrawPages();
        // This only adds pages and never removes them; it stops when the count reaches `slides`.
        while (pages->getCount() < slides)
            pages->insertNewByIndex(pages->getCount() - 1);
        uno::Reference<lang::XMultiServiceFactory> factory(document, uno::UNO_QUERY_THROW);
        // Each page gets a rectangle at (2000, 2000), 24000 by 10000, filled with a colour from a
        // cycle of four and labelled with its 1-based number, e.g. index 5 gets kSlideColours[1]
        // and "Slide 6". SettledOn reads these colours back from the screen.
        for (sal_Int32 i = 0; i < pages->getCount(); ++i) {
            uno::Reference<drawing::XShapes> page(pages->getByIndex(i), uno::UNO_QUERY_THROW);
            uno::Reference<drawing::XShape> shape(factory->createInstance("com.sun.star.drawing.RectangleShape"),
                                                  uno::UNO_QUERY_THROW);
            page->add(shape);
            shape->setPosition(awt::Point(2000, 2000));
            shape->setSize(awt::Size(24000, 10000));
            uno::Reference<beans::XPropertySet>(shape, uno::UNO_QUERY_THROW)
                ->setPropertyValue("FillColor", uno::Any(kSlideColours[i % 4]));
            uno::Reference<text::XTextRange>(shape, uno::UNO_QUERY_THROW)
                ->setString("Slide " + rtl::OUString::number(i + 1));
        }
        // Each call replaces the stored show, so StartShow always starts the presentation made
        // last.
        m_uno->show.set(uno::Reference<presentation::XPresentationSupplier>(document, uno::UNO_QUERY_THROW)
                            ->getPresentation(),
                        uno::UNO_QUERY_THROW);
        return true;
    } catch (const uno::Exception& e) {
        // A document that was partly built stays open in the office.
        m_error = "making the presentation failed: " + Text(e.Message);
        return false;
    }
}

bool ImpressSession::StartShow(std::chrono::milliseconds limit)
{
    try {
        // CreatePresentation must have succeeded first.
        m_uno->show->start();
    } catch (const uno::Exception& e) {
        m_error = "starting the show failed: " + Text(e.Message);
        return false;
    }
    // The controller answers before the show has taken its window; commands count only once it is active.
    auto active = [&] {
        try {
            uno::Reference<presentation::XSlideShowController> controller =
                m_uno->show->isRunning() ? m_uno->show->getController() : nullptr;
            return controller.is() && controller->isActive() && controller->getCurrentSlideIndex() >= 0;
        } catch (const uno::Exception&) {
            return false;
        }
    };
    // All three must hold together: an active controller, the full-screen window shown with a
    // slide drawn, and slide 0's colour on the screen.
    if (Until([&] { return active() && ShowWindowShown() && SettledOn(0); }, limit))
        return true;
    m_error = "the show did not start in time";
    return false;
}

// The show takes commands once its full-screen window is on the display (a window LibreOffice keeps away from the
// window manager, covering the screen) and shows the first slide; a command during the show's start is lost.
bool ImpressSession::ShowWindowShown()
{
    // Each call opens its own display connection and closes it again; a display that cannot be
    // opened counts as not shown.
    Display* d = XOpenDisplay(m_display.c_str());
    if (!d)
        return false;
    bool shown = false;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
        const int width = DisplayWidth(d, DefaultScreen(d)), height = DisplayHeight(d, DefaultScreen(d));
        // Only top-level children of the root window are checked, and one window covering at least
        // the whole screen is enough.
        for (unsigned int i = 0; i < n && !shown; ++i) {
            XWindowAttributes a{};
            shown = XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.override_redirect &&
                    a.width >= width && a.height >= height;
        }
        // And it has drawn the first slide: the slides' rectangles cover this point, the background is white.
        if (shown) {
            XImage* img = XGetImage(d, DefaultRootWindow(d), width / 5, height * 3 / 10, 1, 1, AllPlanes, ZPixmap);
            // The pixel is masked to 24 bits; pure white is the background, so it means the slide
            // has not been drawn yet.
            shown = img && (XGetPixel(img, 0, 0) & 0xFFFFFF) != 0xFFFFFF;
            if (img)
                XDestroyImage(img);
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(d);
    return shown;
}

bool ImpressSession::SettledOn(int slide)
{
    if (CurrentSlide() != slide)
        return false;
    // Until the slide is on the screen, LibreOffice is still starting it and loses a step given meanwhile.
    Display* d = XOpenDisplay(m_display.c_str());
    if (!d)
        return false;
    const int width = DisplayWidth(d, DefaultScreen(d)), height = DisplayHeight(d, DefaultScreen(d));
    XImage* img = XGetImage(d, DefaultRootWindow(d), width / 5, height * 3 / 10, 1, 1, AllPlanes, ZPixmap);
    // A failed capture counts as white, which matches none of the slide colours, so it reads as
    // not settled.
    const unsigned long pixel = img ? XGetPixel(img, 0, 0) & 0xFFFFFF : 0xFFFFFF;
    if (img)
        XDestroyImage(img);
    XCloseDisplay(d);
    // For example, slide 5 must show kSlideColours[1].
    return pixel == static_cast<unsigned long>(kSlideColours[slide % 4]);
}

bool ImpressSession::IsShowRunning()
{
    try {
        // Any UNO exception, such as one from an office that has gone, reads as no running show.
        return m_uno->show.is() && m_uno->show->isRunning();
    } catch (const uno::Exception&) {
        return false;
    }
}

int ImpressSession::CurrentSlide()
{
    try {
        if (!m_uno->show.is() || !m_uno->show->isRunning())
            return -1;
        uno::Reference<presentation::XSlideShowController> controller = m_uno->show->getController();
        // -1 covers no presentation, a show that is not running, no controller and any failed
        // call.
        return controller.is() ? controller->getCurrentSlideIndex() : -1;
    } catch (const uno::Exception&) {
        return -1;
    }
}

void ImpressSession::Kill()
{
    if (m_pid > 0) {
        // The group kill reaches everything the office started. The direct kill covers a child
        // that has not yet run setpgid.
        kill(-m_pid, SIGKILL);
        kill(m_pid, SIGKILL);
        // This blocks until the child is collected; afterwards m_pid is -1, so a second Kill sends
        // no signals.
        Reap(true);
    }
    m_uno->show.clear();
    // The bridge is disposed only after the office is gone; SIGPIPE is ignored in the constructor
    // so that writes to the dead pipe cannot end the test process.
    m_uno->bridge.Dispose();
}

}  // namespace slwshow::testing
