// The trace records of the .kwf2 writers: a step that fails leaves its class and method and the error's text in
// the trace, and the error travels on to fail the save.
#pragma once

#include "board/engine/KEXLog.h"

#include <exception>

template <class Step> bool KWF2TracedStep(const char* className, const char* method, Step&& step)
{
    try {
        return step();
    } catch (const std::exception& e) {
        KEX_TRACE(boost::format("%1%::%2%()") % className % method);
        KEX_TRACE(boost::format("%1% e:%2%") % className % e.what());
        throw;
    }
}
