// For the writers' sources only: one writer operation whose error is traced with the class and operation and
// thrown on unchanged.
#pragma once

#include "board/engine/KEXLog.h"

#include <exception>

template <class Work> auto CFFTraced(const char* cls, const char* operation, Work&& work)
{
    try {
        return work();
    } catch (const std::exception& e) {
        KEX_TRACE(boost::format("%1%::%2%()") % cls % operation);
        KEX_TRACE_ERROR(operation, e);
        throw;
    }
}
