/*
 * Parses a HID report descriptor in one pass over its short and long items. It keeps the global
 * state with a push/pop stack, the local usages that reset after each main item, and a stack of
 * open collection indexes. Each input, output or feature item adds its bits to a running total per
 * report type and report id. A non-constant item with nonzero bits also becomes a button or value
 * capability. After the walk, each report type's byte length comes from its longest report id;
 * nesting, report sizes and list lengths are capped so the 16-bit result fields cannot wrap.
 */
#include "platform/hid/ReportDescriptor.h"

#include <map>

namespace platform::hid {
namespace {

// Bounds both the Push stack and collection nesting.
constexpr int kMaxStackDepth = 32;
constexpr uint64_t kMaxReportBits = 65534ull * 8;  // the byte length plus the id byte must fit a USHORT
// Bounds each capability list and the usages kept per main item.
constexpr size_t kMaxCaps = 0xFFFF;

// Global items persist across main items until changed or restored by a Pop. A reportId of 0 means
// no Report ID item has been seen.
struct Globals {
    uint32_t usagePage = 0;
    int32_t logicalMin = 0;
    int32_t logicalMax = 0;
    uint32_t reportSize = 0;
    uint32_t reportId = 0;
    uint32_t reportCount = 0;
};

// A usage range counts only when both a minimum and a maximum were given.
struct Locals {
    std::vector<uint32_t> usages;
    uint32_t usageMin = 0;
    uint32_t usageMax = 0;
    bool haveMin = false;
    bool haveMax = false;
};

// Reads n bytes little-endian, n being 0 to 4; for example, bytes 0x34 0x12 give 0x1234.
uint32_t Unsigned(const uint8_t* p, size_t n)
{
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

// Sign-extends from the item's own width: one byte 0xFF gives -1 here, where Unsigned gives 255.
// Zero-length data gives 0.
int32_t Signed(const uint8_t* p, size_t n)
{
    const uint32_t v = Unsigned(p, n);
    switch (n) {
    case 1:
        return static_cast<int8_t>(v);
    case 2:
        return static_cast<int16_t>(v);
    case 4:
        return static_cast<int32_t>(v);
    default:
        return 0;
    }
}

}  // namespace

bool ParseReportDescriptor(const uint8_t* data, size_t size, PreparsedData& out)
{
    out = PreparsedData{};
    // Null data with size 0 parses as an empty descriptor, and every report length is then 0.
    if (!data && size)
        return false;
    Globals g;
    std::vector<Globals> pushed;
    Locals l;
    std::vector<USHORT> open;  // indexes of the open collections
    std::map<uint32_t, uint64_t> bits[3];  // report id -> bits, per report type
    bool topSeen = false;

    size_t pos = 0;
    while (pos < size) {
        const uint8_t prefix = data[pos++];
        if (prefix == 0xFE) {  // long item: its data size, its tag, then the data; nothing here uses one
            // pos never passes size, so size - pos cannot underflow.
            if (size - pos < 2)
                return false;
            const size_t n = data[pos];
            pos += 2;
            if (size - pos < n)
                return false;
            pos += n;
            continue;
        }
        // Size code 3 means 4 bytes, so data is 0, 1, 2 or 4 bytes.
        const size_t n = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (size - pos < n)
            return false;
        const uint8_t* d = data + pos;
        pos += n;
        // Bits 2-3 hold the item type and bits 4-7 the tag; for example, prefix 0x81 is type 0
        // (main) with tag 8 (input) and 1 data byte.
        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;
        const uint32_t u = Unsigned(d, n);

        if (type == 1) {  // global
            switch (tag) {
            case 0: g.usagePage = u; break;
            case 1: g.logicalMin = Signed(d, n); break;
            case 2: g.logicalMax = Signed(d, n); break;
            case 7: g.reportSize = u; break;
            case 8:
                // The id must fit the UCHAR ReportID, and 0 stays reserved for "no id".
                if (u == 0 || u > 255)
                    return false;
                g.reportId = u;
                break;
            case 9: g.reportCount = u; break;
            case 10:
                if (pushed.size() >= kMaxStackDepth)
                    return false;
                pushed.push_back(g);
                break;
            case 11:
                if (pushed.empty())
                    return false;
                g = pushed.back();
                pushed.pop_back();
                break;
            default: break;
            }
            continue;
        }
        if (type == 2) {  // local
            // A 4-byte usage carries its own page in the upper half; the capabilities keep the low 16 bits.
            switch (tag) {
            case 0:
                // Usages past kMaxCaps are dropped without failing the parse.
                if (l.usages.size() < kMaxCaps)
                    l.usages.push_back(u);
                break;
            case 1: l.usageMin = u; l.haveMin = true; break;
            case 2: l.usageMax = u; l.haveMax = true; break;
            default: break;
            }
            continue;
        }
        if (type != 0)
            continue;  // reserved item type: skipped with its data

        switch (tag) {
        case 0xA: {  // collection
            // Collections are numbered from 0 in the order they open, and the count must still fit
            // a USHORT.
            if (open.size() >= kMaxStackDepth || out.collectionCount == 0xFFFF)
                return false;
            // Only the first top-level collection sets the page and usage, using the first Usage
            // item before it, or 0 when there is none.
            if (open.empty() && !topSeen) {
                topSeen = true;
                out.usagePage = static_cast<USHORT>(g.usagePage);
                out.usage = static_cast<USHORT>(l.usages.empty() ? 0 : l.usages.front());
            }
            open.push_back(out.collectionCount++);
            break;
        }
        case 0xC:  // end collection
            if (open.empty())
                return false;
            open.pop_back();
            break;
        case 0x8:    // input
        case 0x9:    // output
        case 0xB: {  // feature
            const int rt = tag == 0x8 ? HidP_Input : tag == 0x9 ? HidP_Output : HidP_Feature;
            const uint64_t itemBits = static_cast<uint64_t>(g.reportSize) * g.reportCount;
            // A report id not seen before starts at 0. An item of zero bits still creates the
            // entry, so that type then gets a length of at least 1.
            uint64_t& total = bits[rt][g.reportId];
            if (itemBits > kMaxReportBits || total + itemBits > kMaxReportBits)
                return false;
            total += itemBits;
            // Constant items, such as padding, still add to the report length but get no
            // capability.
            const bool constant = (u & 1) != 0;
            if (!constant && itemBits > 0) {
                const bool variable = (u & 2) != 0;
                HIDP_CAPS_ITEM cap{};
                cap.UsagePage = static_cast<USHORT>(g.usagePage);
                cap.ReportID = static_cast<UCHAR>(g.reportId);
                // BitField keeps the low 9 bits of the main item's data.
                cap.BitField = static_cast<USHORT>(u & 0x1FF);
                cap.LinkCollection = open.empty() ? 0 : open.back();
                // Sizes and counts above 0xFFFF are clamped to it, not wrapped.
                cap.BitSize = static_cast<USHORT>(g.reportSize > 0xFFFF ? 0xFFFF : g.reportSize);
                cap.ReportCount = static_cast<USHORT>(g.reportCount > 0xFFFF ? 0xFFFF : g.reportCount);
                cap.LogicalMin = g.logicalMin;
                cap.LogicalMax = g.logicalMax;
                cap.IsRange = l.haveMin && l.haveMax;
                // Without a full range, the first Usage is used, or 0, and UsageMax equals
                // UsageMin.
                cap.UsageMin = static_cast<USHORT>(cap.IsRange ? l.usageMin : (l.usages.empty() ? 0 : l.usages.front()));
                cap.UsageMax = static_cast<USHORT>(cap.IsRange ? l.usageMax : cap.UsageMin);
                // Arrays and one-bit fields are buttons; wider variable fields are values.
                auto& list = (!variable || g.reportSize == 1) ? out.buttonCaps[rt] : out.valueCaps[rt];
                if (list.size() >= kMaxCaps)
                    return false;
                list.push_back(cap);
            }
            break;
        }
        default:
            break;
        }
        l = Locals{};  // local items end with each main item
    }
    // A collection left open fails the whole descriptor.
    if (!open.empty())
        return false;
    // For example, input id 1 totalling 24 bits and id 2 totalling 12 bits give a longest of 24,
    // so the length is (24 + 7) / 8 + 1 = 4 bytes.
    for (int rt = 0; rt < 3; ++rt) {
        uint64_t longest = 0;
        bool any = false;
        for (const auto& [id, b] : bits[rt]) {
            any = true;
            longest = std::max(longest, b);
        }
        // Every report starts with its id byte (0 when the device uses none).
        out.reportByteLength[rt] = any ? static_cast<USHORT>((longest + 7) / 8 + 1) : 0;
    }
    return true;
}

}  // namespace platform::hid
