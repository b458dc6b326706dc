// A set of HID interfaces for tests: each has ids, a report descriptor and a node name; feature reports sent to
// any of them are recorded with the layer's clock time. Installed as the current HID system while it lives.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid/HidSystem.h"

namespace platform::hid::testing {

struct FeatureReport {
    std::string node;
    std::vector<uint8_t> bytes;
    uint64_t timeMs = 0;
};

// A vendor collection with one feature report of `byteLength` bytes (the id byte included) under `reportId`;
// a length of 0 gives no feature report at all. `valueField` makes the report one 8-bit value field, else bits.
std::vector<uint8_t> FeatureDescriptor(uint8_t reportId, int byteLength, bool valueField = true);

class FakeHidSet : public IHidSystem {
public:
    FakeHidSet();
    ~FakeHidSet() override;

    // Returns the interface path the list gives it.
    std::wstring Add(const std::string& node, uint16_t vendor, uint16_t product, std::vector<uint8_t> descriptor);
    void Remove(const std::string& node);
    void SetOpenFails(const std::string& node, bool fails);
    void SetFeatureFails(bool fails);

    std::vector<FeatureReport> Reports() const;
    // Waits (without a time limit of its own) until at least `count` reports were sent; false after 20 s.
    bool WaitForReports(size_t count) const;
    int OpenDevices() const;

    std::vector<HidInterface> ListInterfaces() override;
    std::unique_ptr<IHidDevice> Open(const std::string& node) override;

    // Used by the devices.
    bool Send(const std::string& node, const uint8_t* report, size_t length);
    void Closed();

private:
    struct Entry {
        std::string node;
        uint16_t vendor;
        uint16_t product;
        std::vector<uint8_t> descriptor;
        bool openFails = false;
    };
    mutable std::mutex m_mx;
    mutable std::condition_variable m_cv;
    std::vector<Entry> m_entries;
    std::vector<FeatureReport> m_reports;
    bool m_setFails = false;
    int m_open = 0;
};

}  // namespace platform::hid::testing
