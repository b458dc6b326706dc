// The maker's outside programs the camera window deals with: the button helper (slwbm), which reports the zoom
// buttons of cameras without an answering extension unit, and the maker's viewer, which holds the camera while
// it runs. Neither exists on Linux: the real services find nothing and starting the helper fails, since none
// ships; tests install fakes.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform::camera {

class IButtonHelper {
  public:
    virtual ~IButtonHelper() = default;
    // Whether the helper's window exists.
    virtual bool Find() = 0;
    // Starts `argv[0]` with these arguments (no shell, no command line to parse); false when it cannot start.
    virtual bool Start(const std::vector<std::string>& argv) = 0;
    // The button mask the helper reports.
    virtual int Query() = 0;
    virtual void Close() = 0;
};

class IViewerApp {
  public:
    virtual ~IViewerApp() = default;
    // The running viewer's program path; false when none runs with a window.
    virtual bool Find(std::string* path, std::string* folder) = 0;
    virtual void Close() = 0;
    virtual void Restart(const std::string& path) = 0;
};

// The services of this machine. A started helper is reaped when it ends.
std::shared_ptr<IButtonHelper> SystemButtonHelper();
std::shared_ptr<IViewerApp> SystemViewerApp();
// Tests: the services the camera window uses from now on (null restores the system's).
void SetHelperApps(std::shared_ptr<IButtonHelper> helper, std::shared_ptr<IViewerApp> viewer);
std::shared_ptr<IButtonHelper> ButtonHelper();
std::shared_ptr<IViewerApp> ViewerApp();

} // namespace platform::camera
