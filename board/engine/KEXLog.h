// Trace records of the file engine and its converters. The engine switches the logging core off when it is
// created, so these records are discarded unless a developer turns the core back on while debugging.
#pragma once

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>
#include <exception>
#include <string>

#define KEX_TRACE(fmt) BOOST_LOG_TRIVIAL(trace) << (fmt)
#define KEX_TRACE_START(name) KEX_TRACE(boost::format("%1% start") % (name))
#define KEX_TRACE_ENDED(name, result) KEX_TRACE(boost::format("%1% ended:%2%") % (name) % (result))
#define KEX_TRACE_ERROR(name, e) KEX_TRACE(boost::format("%1% e:%2%") % (name) % (e).what())
#define KEX_TRACE_CALL_ERROR(name, e) KEX_TRACE(boost::format("%1%() e:%2%") % (name) % (e).what())

// Switches the process's logging core off (the engine's constructor does this).
void KEXDisableLogging();
