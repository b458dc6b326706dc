// Opens a document, folder or address with the desktop's default application (xdg-open, from PATH).
#pragma once

#include "platform/base/WinTypes.h"

namespace platform::shell {

// "file:" addresses and local paths are handed over as they are; the opener is started without a shell and
// waited for (it hands the target on and returns). FALSE for an empty target, a control character in it, or an
// opener that cannot be started or fails.
// `workingFolder`, when given, is the opener's current folder.
BOOL OpenWithDefaultApplication(LPCWSTR target, LPCWSTR workingFolder = nullptr);

}  // namespace platform::shell
