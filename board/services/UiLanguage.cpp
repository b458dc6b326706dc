/*
 * Holds one process-wide language pointer. It is atomic so that threads read it whole, and it is
 * never deleted here.
 */
#include "board/services/UiLanguage.h"

#include <atomic>

#include "board/services/MgrLanguage.h"

namespace {
std::atomic<const CMgrLanguage*> g_language{nullptr};
}  // namespace

void SetUiLanguage(const CMgrLanguage* language) { g_language = language; }
const CMgrLanguage* GetUiLanguage() { return g_language.load(); }

bool UiLanguageIsRightToLeft()
{
    const CMgrLanguage* language = g_language.load();
    return language && language->RightToLeft;
}
