// What the direct-translation tests share: page trees from SVG text, an item's attributes as an ordered list, a
// working folder with platform services installed, and the converters' trace records.
#pragma once

#include "board/engine/ConvertHelpers.h"
#include "board/engine/KEXTools.h"
#include "board/engine/tests/EngineTestSupport.h"

#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/make_shared.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace directtest {

using Attrs = std::vector<std::pair<std::wstring, std::wstring>>;

inline KEXTree Parse(const std::wstring& xml)
{
    std::wistringstream in(xml);
    KEXTree tree;
    boost::property_tree::read_xml(in, tree);
    return tree;
}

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

// The engine keeps the logging core off; so do these tests, except while a TraceCapture listens.
class QuietLogs : public testing::Environment {
  public:
    void SetUp() override { boost::log::core::get()->set_logging_enabled(false); }
};
inline testing::Environment* const kQuietLogs = testing::AddGlobalTestEnvironment(new QuietLogs);

// Collects the trace records while it lives (the engine keeps the logging core off otherwise).
class TraceCapture {
  public:
    TraceCapture()
    {
        m_sink = boost::make_shared<Sink>(boost::make_shared<Backend>(this));
        boost::log::core::get()->add_sink(m_sink);
        boost::log::core::get()->set_logging_enabled(true);
    }
    ~TraceCapture()
    {
        boost::log::core::get()->set_logging_enabled(false);
        boost::log::core::get()->remove_sink(m_sink);
    }
    bool Has(const std::string& text) const
    {
        std::lock_guard lock(m_mutex);
        for (const std::string& record : m_records) {
            if (record.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

  private:
    class Backend : public boost::log::sinks::basic_sink_backend<boost::log::sinks::synchronized_feeding> {
      public:
        explicit Backend(TraceCapture* owner) : m_owner(owner) {}
        void consume(const boost::log::record_view& record)
        {
            if (auto message = boost::log::extract<std::string>("Message", record)) {
                std::lock_guard lock(m_owner->m_mutex);
                m_owner->m_records.push_back(*message);
            }
        }

      private:
        TraceCapture* m_owner;
    };
    using Sink = boost::log::sinks::synchronous_sink<Backend>;

    mutable std::mutex m_mutex;
    std::vector<std::string> m_records;
    boost::shared_ptr<Sink> m_sink;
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
