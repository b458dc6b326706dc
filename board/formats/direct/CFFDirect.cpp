// The .iwb converter's forms of the direct translation's points box and picture copy.
#include "board/engine/ConvertHelpers.h"
#include "board/engine/KEXEngine.h"
#include "board/formats/cff/CFFConverter.h"
#include "board/formats/direct/DirectPictures.h"

bool CCFFConverter::makePointsBoundingBox(const std::wstring& points, KEXNumberMap& box)
{
    return CBaseConverter::makePointsBoundingBox(normalizePoints(points), box);
}

bool CCFFConverter::copyImageToOutput(const std::wstring& name)
{
    // Nothing is created or copied unless the working path is known and SafeJoin accepts the name
    // under both folders. The source is read from "process1" and the copy lands at the same
    // relative name under "process2".
    const boost::filesystem::path working = KEXToolsGetWorkingPath();
    boost::filesystem::path source;
    boost::filesystem::path target;
    if (working.empty() || !direct::JoinPicture(working / "process1", name, source) ||
        !direct::JoinPicture(working / "process2", name, target)) {
        KEX_TRACE(boost::format("copyImageToOutput refuses %1%") % toNarrowString(name));
        return false;
    }
    // The name may lead into subfolders, so the target's parent folders are created on demand
    // before the copy.
    if (!boost::filesystem::exists(target.parent_path())) {
        boost::filesystem::create_directories(target.parent_path());
    }
    // CopyPicture returns false for a missing source or a failed copy and does not raise.
    return direct::CopyPicture(*this, source, target);
}
