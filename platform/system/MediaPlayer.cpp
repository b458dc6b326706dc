/*
 * Reports that no media player is present: the query fails and leaves version untouched.
 */
#include "platform/system/MediaPlayer.h"

namespace platform {
bool QueryMediaPlayerVersionText(std::wstring& version)
{
    return false;
}
} // namespace platform
