// The next free number for automatically named files (prefix, number, extension in one folder).
#pragma once

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// `number` becomes the smallest n >= 1 that no file of the folder uses, as "%04d" (more digits from 10000 on).
// A file uses n when its name is the prefix, n in decimal, anything, and the extension, prefix and extension
// compared without regard to case (so that the new name cannot meet an existing file in any letter case);
// negative numbers and folders do not count. Prefix and extension are plain text, whatever characters they hold.
// A missing folder gives 0001. Only the number is returned: the caller joins prefix, number and extension.
void MakeNumberedFileName(CString& number, const CString& folder, const CString& prefix, const CString& extension);
