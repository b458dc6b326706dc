/*
 * Fetches the media player's version text through the platform layer and reduces it to its leading
 * major number.
 */
#include "board/services/MediaPlayerVersion.h"

#include "platform/system/MediaPlayer.h"

#include <climits>
#include <string>

BOOL GetMediaPlayerVersion(int& major)
{
    std::wstring version;
    if (!platform::QueryMediaPlayerVersionText(version))
        return FALSE;
    major = MediaPlayerMajorVersion(version.c_str());
    return TRUE;
}

int MediaPlayerMajorVersion(const wchar_t* versionText)
{
    if (!versionText)
        return 0;
    const std::wstring text(versionText);
    const size_t dot = text.find(L'.');
    if (dot == std::wstring::npos)
        return 0;
    long long n = 0;
    // The loop stops at the dot or at the first non-digit: "12.0.19041.1" gives 12, "v9.0" gives
    // 0, and a value past INT_MAX returns INT_MAX.
    for (size_t i = 0; i < dot && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        n = n * 10 + (text[i] - L'0');
        if (n > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(n);
}
