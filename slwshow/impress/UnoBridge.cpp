#include "slwshow/impress/UnoBridge.h"

#include <cstdlib>
#include <mutex>

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ustring.hxx>

using namespace css;

namespace slwshow::impress {
namespace {

rtl::OUString U(const std::string& s) { return rtl::OStringToOUString(rtl::OString(s.c_str()), RTL_TEXTENCODING_UTF8); }

// The local UNO runtime (type library, connector and bridge factory), started once from LibreOffice's own URE
// settings; null when it cannot be started.
uno::Reference<uno::XComponentContext> LocalContext()
{
    static std::mutex mx;
    static uno::Reference<uno::XComponentContext> context;
    static bool tried = false;
    std::lock_guard<std::mutex> lock(mx);
    if (!tried) {
        tried = true;
        try {
            // The URE's own settings know only the runtime's types; the office's (the desktop, the show) are
            // added, as LibreOffice adds them for itself.
            rtl::Bootstrap::set("URE_MORE_TYPES", SLW_OFFICE_TYPES);
            rtl::Bootstrap::set("URE_MORE_SERVICES", "");
            context = cppu::defaultBootstrap_InitialComponentContext(rtl::OUString(SLW_URE_UNORC));
        } catch (...) {
            context.clear();
        }
    }
    return context;
}

}  // namespace

bool StartRuntime() { return LocalContext().is(); }

std::string ConnectionDescription()
{
    // A local pipe, private to the user (the runtime names it after the user id). The variable lets tests run
    // several LibreOffice instances side by side.
    const char* pipe = std::getenv("SLWSHOW_OFFICE_PIPE");
    return std::string("pipe,name=") + (pipe && *pipe ? pipe : "slatewise");
}

Bridge::~Bridge() { Dispose(); }

bool Bridge::Connect(const std::string& description)
{
    Dispose();
    try {
        uno::Reference<uno::XComponentContext> local = LocalContext();
        if (!local.is())
            return false;
        uno::Reference<connection::XConnection> connection =
            connection::Connector::create(local)->connect(U(description));
        uno::Reference<bridge::XBridge> bridge =
            bridge::BridgeFactory::create(local)->createBridge(rtl::OUString(), "urp", connection, nullptr);
        m_bridge.set(bridge, uno::UNO_QUERY);
        m_context.set(bridge->getInstance("StarOffice.ComponentContext"), uno::UNO_QUERY);
        if (!m_context.is()) {
            Dispose();
            return false;
        }
        return true;
    } catch (const uno::Exception&) {
        Dispose();
        return false;
    }
}

void Bridge::Dispose()
{
    m_context.clear();
    if (m_bridge.is()) {
        try {
            m_bridge->dispose();
        } catch (const uno::Exception&) {
        }
        m_bridge.clear();
    }
}

}  // namespace slwshow::impress
