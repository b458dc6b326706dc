// The windowing scenarios (messages across threads, modal loops, dialogs) once more, on a real X display.
#include "X11Env.h"

namespace {
const auto* g_env = slwtest::RegisterX11Env();
}  // namespace
