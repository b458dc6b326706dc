// Picture references of a page reach the working folders only through these two steps: the name is joined
// with SafeJoin (nothing that leads out of the folder), and only an existing regular file is copied.
#pragma once

#include "board/engine/BaseConverter.h"
#include "board/engine/KEXLog.h"
#include "platform/base/SafePath.h"

#include <boost/filesystem/operations.hpp>
#include <exception>
#include <string>

namespace direct {

inline bool JoinPicture(const boost::filesystem::path& root, const std::wstring& name, boost::filesystem::path& out)
{
    std::filesystem::path joined;
    if (!SafeJoin(std::filesystem::path(root.string()), name, joined)) {
        return false;
    }
    out = boost::filesystem::path(joined.string());
    return true;
}

// False for a missing source and for a copy that fails; the failure is traced, never raised.
inline bool CopyPicture(CBaseConverter& converter, const boost::filesystem::path& source,
                        const boost::filesystem::path& target)
{
    try {
        if (!boost::filesystem::is_regular_file(source)) {
            KEX_TRACE(boost::format("copyFile() e:no picture at %1%") % source.string());
            return false;
        }
        return converter.copyFile(source, target);
    } catch (const std::exception&) {
        return false; // copyFile has traced it
    }
}

} // namespace direct
