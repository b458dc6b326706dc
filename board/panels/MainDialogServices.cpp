#include "board/panels/MainDialogServices.h"

namespace {
// Panels run on the user-interface thread only, as the main dialog does.
IMainDialogServices* g_mainDialog = nullptr;
}  // namespace

IMainDialogServices* GetMainDialog() { return g_mainDialog; }
void SetMainDialog(IMainDialogServices* dialog) { g_mainDialog = dialog; }
