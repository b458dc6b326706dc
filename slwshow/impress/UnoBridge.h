// The UNO remote bridge to a running LibreOffice. Internal to slwshow's UNO library and its test helper: this
// header brings in UNO, so nothing else includes it.
#pragma once

#include <string>

#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

namespace slwshow::impress {

// Where the LibreOffice that slwshow drives accepts the bridge: the connection part of its accept string.
std::string ConnectionDescription();

// Starts the local UNO runtime once (LibreOffice's type libraries, the connector, the bridge factory); later calls
// return at once. It talks to no other program, so it needs no time limit of its own.
bool StartRuntime();

// One bridge to LibreOffice: its remote component context and the bridge itself, disposed with the object.
class Bridge {
public:
    Bridge() = default;
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;
    ~Bridge();

    // Connects to the LibreOffice accepting on `description` ("pipe,name=..."); false when none accepts.
    bool Connect(const std::string& description);
    const css::uno::Reference<css::uno::XComponentContext>& Context() const { return m_context; }
    void Dispose();

private:
    css::uno::Reference<css::lang::XComponent> m_bridge;
    css::uno::Reference<css::uno::XComponentContext> m_context;
};

}  // namespace slwshow::impress
