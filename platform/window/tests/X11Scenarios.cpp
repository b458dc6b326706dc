// The windowing scenarios (messages across threads, modal loops, dialogs) once more, on a real X display.
#include "X11Env.h"

namespace {
const auto* g_env = [] {
    auto* env = new slwtest::X11Env;
    slwtest::X11Env::Instance() = env;
    ::testing::AddGlobalTestEnvironment(env);
    return env;
}();
}  // namespace
