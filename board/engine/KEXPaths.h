// Wide texts and file-system paths of the engine: names are UTF-8 on this system, whatever the locale says.
#pragma once

#include "platform/base/StrConv.h"

#include <boost/filesystem/path.hpp>
#include <string>

inline boost::filesystem::path KEXPath(const std::wstring& wide)
{
    return boost::filesystem::path(WideToUtf8(wide));
}

inline std::wstring KEXWide(const boost::filesystem::path& path)
{
    return Utf8ToWide(path.string());
}
