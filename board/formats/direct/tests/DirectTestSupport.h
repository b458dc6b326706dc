// What the direct-translation tests share: page trees from SVG text, an item's attributes as an ordered list, a
// working folder with platform services installed, and the converters' trace records.
#pragma once

#include "board/engine/ConvertHelpers.h"
#include "board/engine/KEXTools.h"
#include "board/engine/tests/EngineTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace directtest {

using Attrs = std::vector<std::pair<std::wstring, std::wstring>>;

// The tree of an XML text (the XML parser and the logging sinks are compiled once, in DirectTestSupport.cpp).
KEXTree Parse(const std::wstring& xml);

// The page's root "svg" element of an SVG text.
inline KEXTree Svg(const std::wstring& xml)
{
    return Parse(xml).get_child(L"svg");
}

// The single child of an SVG snippet such as L"<rect x='1'/>".
inline KEXTree Element(const std::wstring& xml)
{
    return Parse(xml).front().second;
}

inline Attrs AttrsOf(const KEXTree& item)
{
    Attrs list;
    if (const auto a = item.get_child_optional(L"<xmlattr>")) {
        for (const auto& [k, v] : *a) {
            list.emplace_back(k, v.data());
        }
    }
    return list;
}

inline std::wstring Attr(const KEXTree& item, const std::wstring& name)
{
    return item.get(KEXTree::path_type(L"<xmlattr>/" + name, L'/'), L"<absent>");
}

inline std::vector<std::wstring> Keys(const KEXTree& tree)
{
    std::vector<std::wstring> keys;
    for (const auto& child : tree) {
        keys.push_back(child.first);
    }
    return keys;
}

// Collects the trace records while it lives (the engine keeps the logging core off otherwise, and so do these
// tests).
class TraceCapture {
  public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    bool Has(const std::string& text) const;

  private:
    struct Listener;
    std::unique_ptr<Listener> m_listener;
};

// A scratch folder whose "work" sub-folder is the working folder of the installed platform services.
template <class Tools = enginetest::FakeTools> class Workspace {
  public:
    Workspace()
    {
        tools.setWorkingPath((scratch.path() / "work").wstring());
        KEXSetTools(&tools);
    }
    ~Workspace() { KEXSetTools(nullptr); }

    std::filesystem::path Work() const { return scratch.path() / "work"; }
    void Put(const std::string& relative, const std::string& bytes = "picture")
    {
        slwtest::WriteFile(Work() / "process1" / relative, bytes);
    }
    std::string Output(const std::string& relative) const { return slwtest::ReadFile(Work() / "process2" / relative); }
    bool HasOutput(const std::string& relative) const
    {
        return std::filesystem::exists(Work() / "process2" / relative);
    }

    enginetest::Scratch scratch;
    Tools tools;
};

} // namespace directtest

namespace directtest {

// Recording platform services that also keep what each background rendering was given.
class RecordingTools : public enginetest::FakeTools {
  public:
    struct Background {
        std::wstring path;
        KEXAttributeMap page, placement;
    };
    std::vector<Background> backgrounds;

    bool createBGImage(const std::wstring& path, const KEXAttributeMap& page, const KEXAttributeMap& placement) override
    {
        backgrounds.push_back({path, page, placement});
        return FakeTools::createBGImage(path, page, placement);
    }
};

} // namespace directtest
