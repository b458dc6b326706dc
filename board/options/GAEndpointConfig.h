// Where usage statistics go and with which keys: the deployment's configuration in the machine's registry, never
// a value built into the program. Without it nothing is sent.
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

    // Reads the values present; missing ones stay empty.
    static GAEndpointConfig Read();

    // The request URL of a data stream: the collect URL with "?api_secret=...&measurement_id=..." (values
    // percent-encoded). Empty when the URL is not https or that stream lacks a value, so nothing can be sent.
    std::wstring RequestUrl(bool testStream) const;
};
