// Dialog templates of the options sheet's pages, the consent dialog and the version dialog, and the window classes
// by which the main dialog's exit path finds an open sheet or version dialog.
#pragma once

#include "platform/base/WinTypes.h"

#define IDD_OPT_GENERAL 135
#define IDD_OPT_LANGUAGE 136
#define IDD_OPT_SAVE 137
#define IDD_OPT_CAMERA 138
#define IDD_OPT_WHITEBOARD 163
#define IDD_OPT_SCREEN 164
#define IDD_VERSION_INFO 165
#define IDD_USER_CONSENT 2481
// The converter's copy of the consent dialog, with its own control ids.
#define IDD_USER_CONSENT_CONVERTER 132

#define IDC_RESTORE_DEFAULTS 1030

#define SLW_OPTION_PAGE_CLASS L"SlwV3:002000:0001"
#define SLW_VERSION_DIALOG_CLASS L"SlwV3:002000:0002"

// Registers the templates and the two window classes once; later calls do nothing.
void RegisterOptionTemplates();
