#include "slwshow/PresentationModel.h"

namespace slwshow {
namespace {

// Linux has no presentation program whose automation objects could be reached, so none is ever running.
class NoPresentationProvider : public IPresentationProvider {
public:
    void Initialize() override {}
    void Uninitialize() override {}
    HRESULT GetActiveApplication(IPptApplication** application) override
    {
        if (application)
            *application = nullptr;
        return E_FAIL;
    }
};

}  // namespace

IPresentationProvider& ShippedProvider()
{
    static NoPresentationProvider provider;
    return provider;
}

}  // namespace slwshow
