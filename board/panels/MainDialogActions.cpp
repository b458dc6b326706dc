/*
 * Keeps the registered IMainDialogActions in an atomic pointer, null until one is set.
 */
#include "board/panels/MainDialogActions.h"

#include <atomic>

namespace {
std::atomic<IMainDialogActions*> g_actions{nullptr};
}

IMainDialogActions* GetMainDialogActions() { return g_actions.load(); }

void SetMainDialogActions(IMainDialogActions* actions) { g_actions.store(actions); }
