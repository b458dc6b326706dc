// A scripted presentation program for tests: it records every call made on its objects in order, can fail any
// one call or hand out an empty object in its place, and counts the references still held.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "slwshow/PresentationModel.h"

namespace slwshow::testing {

class FakePresentation : public IPresentationProvider {
public:
    FakePresentation();
    ~FakePresentation() override;

    bool running = true;          // an application object is registered as running
    std::wstring version = L"16.0";
    std::set<std::string> failing;  // calls that return an error, by their name in the log ("get_View", ...)
    std::set<std::string> empty;    // getters that succeed with an empty object
    std::vector<std::string> calls;  // "Next", "put_PointerType(5)", "put_RGB(0x0000FF)", ...
    int initializeCount = 0;
    int uninitializeCount = 0;

    // References handed out and not yet released.
    int LiveReferences() const { return m_live; }

    void Initialize() override;
    void Uninitialize() override;
    HRESULT GetActiveApplication(IPptApplication** application) override;

    // For the objects: logs the call and tells whether it fails.
    HRESULT Call(const std::string& name);
    template <class T>
    HRESULT Hand(const std::string& name, T* object, T** out);
    void Ref() { ++m_live; }
    void Unref() { --m_live; }

private:
    int m_live = 0;
    struct Objects;
    Objects* m_objects;
};

}  // namespace slwshow::testing
