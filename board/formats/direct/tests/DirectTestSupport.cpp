// The parts of DirectTestSupport.h that need the XML parser and the logging sinks, compiled once for all tests.
#include "board/formats/direct/tests/DirectTestSupport.h"

#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/make_shared.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <mutex>
#include <sstream>
#include <vector>

namespace directtest {

// The text is parsed from a wide string stream into an empty tree; attributes end up under the
// "<xmlattr>" key, and malformed XML makes read_xml throw, which fails the calling test.
KEXTree Parse(const std::wstring& xml)
{
    std::wistringstream in(xml);
    KEXTree tree;
    boost::property_tree::read_xml(in, tree);
    return tree;
}

namespace {

// The engine keeps the logging core off; so do these tests, except while a TraceCapture listens.
class QuietLogs : public testing::Environment {
  public:
    // SetUp runs once before any test, so logging is off from the start and is turned on only by a
    // TraceCapture.
    void SetUp() override { boost::log::core::get()->set_logging_enabled(false); }
};
// The environment is registered during static initialisation, and gtest takes ownership of the
// object.
testing::Environment* const kQuietLogs = testing::AddGlobalTestEnvironment(new QuietLogs);

} // namespace

struct TraceCapture::Listener {
    class Backend : public boost::log::sinks::basic_sink_backend<boost::log::sinks::synchronized_feeding> {
      public:
        explicit Backend(Listener* owner) : m_owner(owner) {}
        // Only records that carry a std::string "Message" attribute are kept. The lock is needed
        // because Has can read the list while the sink is writing to it.
        void consume(const boost::log::record_view& record)
        {
            if (auto message = boost::log::extract<std::string>("Message", record)) {
                std::lock_guard lock(m_owner->mutex);
                m_owner->records.push_back(*message);
            }
        }

      private:
        Listener* m_owner;
    };
    using Sink = boost::log::sinks::synchronous_sink<Backend>;

    mutable std::mutex mutex;
    std::vector<std::string> records;
    boost::shared_ptr<Sink> sink;
};

// The listener exists before its backend gets the raw pointer to it, so the pointer is valid for
// as long as the sink is installed.
TraceCapture::TraceCapture() : m_listener(std::make_unique<Listener>())
{
    m_listener->sink = boost::make_shared<Listener::Sink>(boost::make_shared<Listener::Backend>(m_listener.get()));
    boost::log::core::get()->add_sink(m_listener->sink);
    boost::log::core::get()->set_logging_enabled(true);
}

// Logging is turned off whether or not another capture is still alive, and the sink is removed
// before the listener is destroyed, so no record reaches a freed backend.
TraceCapture::~TraceCapture()
{
    boost::log::core::get()->set_logging_enabled(false);
    boost::log::core::get()->remove_sink(m_listener->sink);
}

bool TraceCapture::Has(const std::string& text) const
{
    // A record matches when it contains the text anywhere, not only when it is equal to it.
    std::lock_guard lock(m_listener->mutex);
    for (const std::string& record : m_listener->records) {
        if (record.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace directtest
