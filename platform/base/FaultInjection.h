// Test seam for failures that cannot be provoked for real in a test (a full disk, a short write).
// Product code asks ShouldFail("point") where such a failure would surface and then fails as it would for real.
#pragma once

#include <string>
#include <string_view>

namespace platform::fault {

bool ShouldFail(std::string_view point);

// Arms a point for the lifetime of the object; `afterCalls` lets that many checks pass first.
class ScopedFault {
public:
    explicit ScopedFault(std::string point, int afterCalls = 0);
    ~ScopedFault();
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;

private:
    std::string m_point;
};

}  // namespace platform::fault
