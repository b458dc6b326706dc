// Where usage statistics go and with which keys: settings with the program's own values as defaults, each
// replaceable by a value in the machine's registry (the machine settings file). A value present but empty there
// switches sending off.
#pragma once

#include <string>

// Under HKEY_LOCAL_MACHINE.
#define SLW_USAGE_STATISTICS_KEY L"SOFTWARE\\TARSEL VARNO CORPORATION\\Slatewise\\5.0\\UsageStatistics"

struct GAEndpointConfig {
    std::wstring collectUrl; // "CollectUrl": the collect endpoint, https only
    std::wstring apiSecret;  // "ApiSecret" and "MeasurementId": the production data stream
    std::wstring measurementId;
    std::wstring testApiSecret; // "TestApiSecret" and "TestMeasurementId": the test data stream
    std::wstring testMeasurementId;
    std::wstring caFile; // "CaFile": optional file of trusted authority certificates

    // The program's own values: the Measurement Protocol collect endpoint and the keys of the two data streams.
    static GAEndpointConfig Defaults();
    // The defaults, with every value the machine's registry holds put in their place.
    static GAEndpointConfig Read();

    // The request URL of a data stream: the collect URL with "?api_secret=...&measurement_id=..." (values
    // percent-encoded). Empty when the URL is not https or that stream lacks a value, so nothing can be sent.
    std::wstring RequestUrl(bool testStream) const;
};
