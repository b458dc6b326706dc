// The default folder for saved documents, recordings and pictures: "Slatewise" in the user's documents folder.
#pragma once

#include "platform/base/CString.h"

// Puts the folder into `folder` (without a trailing separator) and returns it. The folder and its "KWF2"
// sub-folder are created when missing; `created`, when given, tells whether the folder was missing. `folder` is
// empty when no documents folder is known or the folder cannot be made.
CString GetDefaultSaveFolder(CString& folder, bool* created = nullptr);

// The user's documents folder: $XDG_DOCUMENTS_DIR, else that entry of user-dirs.dirs in the configuration folder,
// else ~/Documents; created when missing, as the desktop's own start-up would. Empty when there is no home folder.
CString GetDocumentsFolder();
