/*
 * Supplies a fake HID system for tests, registered as the current one from construction to
 * destruction. Tests add, remove or break nodes, and read back every feature report sent.
 * ListInterfaces and Open serve the code under test from the entry list, and each opened
 * FakeDevice carries a copy of its entry's ids and descriptor. Devices call back into the set:
 * Send records feature reports and wakes WaitForReports, and Closed lowers the count that
 * OpenDevices reports. One mutex guards the entries, the reports, the failure switches and the
 * open count.
 */
#include "platform/hid/testing/FakeHidSet.h"

#include <algorithm>
#include <chrono>

#include "platform/window/Clock.h"

namespace platform::hid::testing {
namespace {

// Keeps a reference to its set, so the set must outlive every device it opened; ids and descriptor
// are copied at Open, so a later Remove or SetOpenFails leaves an open device unchanged.
class FakeDevice : public IHidDevice {
public:
    FakeDevice(FakeHidSet& set, std::string node, uint16_t vendor, uint16_t product, std::vector<uint8_t> descriptor)
        : m_set(set), m_node(std::move(node)), m_vendor(vendor), m_product(product), m_descriptor(std::move(descriptor))
    {
    }
    // Pairs with the increment in Open, so OpenDevices drops back once the caller releases the
    // device.
    ~FakeDevice() override { m_set.Closed(); }
    bool GetRawInfo(uint16_t& vendor, uint16_t& product) override
    {
        vendor = m_vendor;
        product = m_product;
        return true;
    }
    bool GetReportDescriptor(std::vector<uint8_t>& descriptor) override
    {
        descriptor = m_descriptor;
        return true;
    }
    // Goes through the set so that SetFeatureFails applies and the report is recorded under this
    // device's node.
    bool SetFeature(const uint8_t* report, size_t length) override { return m_set.Send(m_node, report, length); }

private:
    FakeHidSet& m_set;
    std::string m_node;
    uint16_t m_vendor;
    uint16_t m_product;
    std::vector<uint8_t> m_descriptor;
};

}  // namespace

// Test helper that builds a descriptor byte by byte; the feature part is left out when byteLength
// is 0 or less.
std::vector<uint8_t> FeatureDescriptor(uint8_t reportId, int byteLength, bool valueField)
{
    std::vector<uint8_t> d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01};  // vendor page, application collection
    if (byteLength > 0) {
        d.insert(d.end(), {0x85, reportId, 0x09, 0x02, 0x15, 0x00});
        // The report id takes one of the byteLength bytes, so only the rest is payload:
        // FeatureDescriptor(0x50, 64) gives 63 one-byte fields.
        const int payload = byteLength - 1;
        if (valueField)
            d.insert(d.end(), {0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, static_cast<uint8_t>(payload)});
        else
            d.insert(d.end(), {0x25, 0x01, 0x75, 0x01, 0x96, static_cast<uint8_t>(payload * 8),
                               static_cast<uint8_t>((payload * 8) >> 8)});
        d.insert(d.end(), {0xB1, 0x02});
    }
    d.insert(d.end(), {0x09, 0x03, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0xC0});  // and one input byte
    return d;
}

// Only one set can be current, because the destructor clears the registration whichever set
// installed last.
FakeHidSet::FakeHidSet() { InstallHidSystem(this); }
FakeHidSet::~FakeHidSet() { InstallHidSystem(nullptr); }

// Duplicate nodes are not refused: Open takes the first match, while Remove erases every match.
std::wstring FakeHidSet::Add(const std::string& node, uint16_t vendor, uint16_t product, std::vector<uint8_t> descriptor)
{
    std::lock_guard<std::mutex> lock(m_mx);
    m_entries.push_back({node, vendor, product, std::move(descriptor)});
    return MakeInterfacePath(vendor, product, node);
}

void FakeHidSet::Remove(const std::string& node)
{
    std::lock_guard<std::mutex> lock(m_mx);
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.node == node; }),
                    m_entries.end());
}

void FakeHidSet::SetOpenFails(const std::string& node, bool fails)
{
    std::lock_guard<std::mutex> lock(m_mx);
    for (Entry& e : m_entries)
        if (e.node == node)
            e.openFails = fails;
}

void FakeHidSet::SetFeatureFails(bool fails)
{
    std::lock_guard<std::mutex> lock(m_mx);
    m_setFails = fails;
}

std::vector<FeatureReport> FakeHidSet::Reports() const
{
    std::lock_guard<std::mutex> lock(m_mx);
    return m_reports;
}

bool FakeHidSet::WaitForReports(size_t count) const
{
    std::unique_lock<std::mutex> lock(m_mx);
    // The predicate is checked before any wait, so reports sent before the call also count.
    return m_cv.wait_for(lock, std::chrono::seconds(20), [&] { return m_reports.size() >= count; });
}

int FakeHidSet::OpenDevices() const
{
    std::lock_guard<std::mutex> lock(m_mx);
    return m_open;
}

std::vector<HidInterface> FakeHidSet::ListInterfaces()
{
    std::lock_guard<std::mutex> lock(m_mx);
    std::vector<HidInterface> out;
    for (const Entry& e : m_entries)
        out.push_back({e.node, MakeInterfacePath(e.vendor, e.product, e.node)});
    return out;
}

std::unique_ptr<IHidDevice> FakeHidSet::Open(const std::string& node)
{
    std::lock_guard<std::mutex> lock(m_mx);
    for (const Entry& e : m_entries) {
        if (e.node != node)
            continue;
        // A node marked to fail gives nullptr exactly as an unknown node does, and the open count
        // is left unchanged.
        if (e.openFails)
            return nullptr;
        ++m_open;
        return std::make_unique<FakeDevice>(*this, e.node, e.vendor, e.product, e.descriptor);
    }
    return nullptr;
}

bool FakeHidSet::Send(const std::string& node, const uint8_t* report, size_t length)
{
    {
        std::lock_guard<std::mutex> lock(m_mx);
        if (m_setFails)
            return false;
        // Each report is stamped with the layer's clock; waiters are notified only after the lock
        // is released.
        m_reports.push_back({node, std::vector<uint8_t>(report, report + length), platform::clock::NowMs()});
    }
    m_cv.notify_all();
    return true;
}

void FakeHidSet::Closed()
{
    std::lock_guard<std::mutex> lock(m_mx);
    --m_open;
}

}  // namespace platform::hid::testing
