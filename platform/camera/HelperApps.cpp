/*
 * Provides this system's button helper and viewer services and a process-wide slot for replacing
 * them. The button helper finds no window and reports a mask of 0, but it can spawn one child
 * program with posix_spawn and reaps it without blocking on each later Find or Start, or blocking
 * on Close and destruction. The viewer finds nothing and does nothing. ButtonHelper and ViewerApp
 * return the installed services under a mutex, or the shared system singletons when none is
 * installed.
 */
#include "platform/camera/HelperApps.h"

#include <mutex>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace platform::camera {

namespace {

class CSystemButtonHelper : public IButtonHelper {
  public:
    // Blocks until a still-running child has ended, so no zombie is left behind.
    ~CSystemButtonHelper() override { Reap(false); }
    // No helper on this system ever shows a window.
    bool Find() override
    {
        Reap(true);
        return false;
    }
    bool Start(const std::vector<std::string>& argv) override
    {
        if (argv.empty())
            return false;
        // An ended child is reaped first, so it does not block a new start.
        Reap(true);
        if (m_child > 0)
            return true; // still running: one child at a time
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawn does not search PATH, so argv[0] must be a path to the program.
        if (posix_spawn(&pid, argv[0].c_str(), nullptr, nullptr, args.data(), environ) != 0)
            return false;
        m_child = pid;
        return true;
    }
    int Query() override { return 0; }
    void Close() override { Reap(false); }

  private:
    // With WNOHANG, waitpid returns 0 while the child still runs. Either its pid (ended) or -1
    // (error) clears m_child.
    void Reap(bool noHang)
    {
        if (m_child <= 0)
            return;
        int status = 0;
        if (waitpid(m_child, &status, noHang ? WNOHANG : 0) != 0)
            m_child = 0;
    }
    pid_t m_child = 0;
};

class CSystemViewerApp : public IViewerApp {
  public:
    bool Find(std::string*, std::string*) override { return false; }
    void Close() override {}
    void Restart(const std::string&) override {}
};

std::mutex g_lock;
std::shared_ptr<IButtonHelper> g_helper;
std::shared_ptr<IViewerApp> g_viewer;

} // namespace

std::shared_ptr<IButtonHelper> SystemButtonHelper()
{
    // Function-local statics, so each call returns the same instance.
    static auto helper = std::make_shared<CSystemButtonHelper>();
    return helper;
}

std::shared_ptr<IViewerApp> SystemViewerApp()
{
    static auto viewer = std::make_shared<CSystemViewerApp>();
    return viewer;
}

void SetHelperApps(std::shared_ptr<IButtonHelper> helper, std::shared_ptr<IViewerApp> viewer)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_helper = std::move(helper);
    g_viewer = std::move(viewer);
}

std::shared_ptr<IButtonHelper> ButtonHelper()
{
    std::lock_guard<std::mutex> guard(g_lock);
    // An empty slot falls back to the system service.
    return g_helper ? g_helper : SystemButtonHelper();
}

std::shared_ptr<IViewerApp> ViewerApp()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_viewer ? g_viewer : SystemViewerApp();
}

} // namespace platform::camera
