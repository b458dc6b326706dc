// The installed media player, asked only for its version text. This system has no such player component: the
// query always fails, and callers take the fallback they have for a missing player.
#pragma once

#include <string>

namespace platform {
bool QueryMediaPlayerVersionText(std::wstring& version);
} // namespace platform
