/*
 * Serves HidP_-style capability and report queries from a DigitizerLayout held as preparsed data,
 * and builds the reports those queries read. EncodeReport writes a fixed-size report: two header
 * bytes, then thirteen bytes per collection in the layout's order. Each reader finds a
 * collection's bytes by its index in that order, so the encoder and the readers must agree on
 * kHeaderBytes and kContactBytes. Every query checks the layout with ValidLayout first, and the
 * report readers also go through Check. HidP_GetCaps counts entries from the same per-collection
 * flags that HidP_GetButtonCaps and HidP_GetValueCaps use to list them, so the counts match the
 * unfiltered lists.
 */
#include "platform/input/Digitizer.h"

#include <cstring>

namespace platform::input {

namespace {

// Report id and contact count.
constexpr size_t kHeaderBytes = 2;
// Per collection: one button byte, then x, y and id as four bytes each.
constexpr size_t kContactBytes = 13;

// A layout is accepted only if it carries the magic of a default-constructed DigitizerLayout and
// no more collections than the array holds, so every loop over collectionCount stays inside
// collections[].
bool ValidLayout(PDIGITIZER_PREPARSED p)
{
    return p && p->magic == DigitizerLayout{}.magic && p->collectionCount <= kMaxCollections;
}

// Writes the value little-endian whatever the host order. For example, 0x01020304 is stored as 04
// 03 02 01, and -1 as FF FF FF FF.
void PutLong(BYTE* at, LONG v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<BYTE>(u >> (8 * i));
}

// Reverses PutLong: FF FF FF FF reads back as -1.
LONG GetLong(const BYTE* at)
{
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<uint32_t>(at[i]) << (8 * i);
    return static_cast<LONG>(u);
}

// The collection of a link number, or -1.
int IndexOfLink(PDIGITIZER_PREPARSED p, USHORT link)
{
    // When several collections share a link number, the first one wins.
    for (int i = 0; i < p->collectionCount; ++i)
        if (p->collections[i].link == link)
            return i;
    return -1;
}

// The report's bytes of a collection after the checks every read makes; null on a mismatch.
NTSTATUS Check(HIDP_REPORT_TYPE type, PDIGITIZER_PREPARSED p, const BYTE* report, ULONG length)
{
    // The order of the checks decides which status a report with several faults gets. A report
    // longer than the layout needs is accepted.
    if (!ValidLayout(p))
        return HIDP_STATUS_INVALID_PREPARSED_DATA;
    if (type != HidP_Input)
        return HIDP_STATUS_INVALID_REPORT_TYPE;
    if (!report || length < ReportLength(*p))
        return HIDP_STATUS_INVALID_REPORT_LENGTH;
    if (report[0] != p->reportId)
        return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
    return HIDP_STATUS_SUCCESS;
}

USHORT TipUsage(const DigitizerCollection& c)
{
    // A tipUsage of 0 means the tip switch keeps its standard usage.
    return c.tipUsage ? c.tipUsage : kUsageTipSwitch;
}

}  // namespace

size_t ReportLength(const DigitizerLayout& layout)
{
    // For example, 3 collections give 2 + 13 * 3 = 41 bytes.
    return kHeaderBytes + kContactBytes * layout.collectionCount;
}

std::vector<BYTE> EncodeReport(const DigitizerLayout& layout, const DigitizerReport& report)
{
    // Zero-filled, so collections with no contact in the report read as tip up at 0,0 with id 0.
    std::vector<BYTE> bytes(ReportLength(layout), 0);
    bytes[0] = report.reportId;
    // Written whether or not the layout declares a contact count; readers ignore it when hasCount
    // is 0.
    bytes[1] = report.count;
    // Contacts beyond the layout's collections are dropped.
    for (size_t i = 0; i < layout.collectionCount && i < report.contacts.size(); ++i) {
        BYTE* at = bytes.data() + kHeaderBytes + i * kContactBytes;
        const ContactValues& c = report.contacts[i];
        at[0] = static_cast<BYTE>((c.tip ? 1 : 0) | (c.barrel ? 2 : 0));
        PutLong(at + 1, c.x);
        PutLong(at + 5, c.y);
        PutLong(at + 9, c.id);
    }
    return bytes;
}

PDIGITIZER_PREPARSED AsLayout(const void* data, size_t size)
{
    // The size check comes before ValidLayout reads the header, so a short buffer is never read.
    if (!data || size < sizeof(DigitizerLayout))
        return nullptr;
    auto* p = static_cast<PDIGITIZER_PREPARSED>(data);
    return ValidLayout(p) ? p : nullptr;
}

NTSTATUS HidP_GetCaps(PDIGITIZER_PREPARSED p, HIDP_CAPS* caps)
{
    if (!ValidLayout(p))
        return HIDP_STATUS_INVALID_PREPARSED_DATA;
    if (!caps)
        return HIDP_STATUS_BUFFER_TOO_SMALL;
    *caps = HIDP_CAPS{};
    caps->Usage = p->usage;
    caps->UsagePage = p->usagePage;
    caps->InputReportByteLength = static_cast<USHORT>(ReportLength(*p));
    caps->NumberLinkCollectionNodes = p->collectionCount;
    // Buttons count tip and barrel switches, as HidP_GetButtonCaps lists them with no filter.
    // Values count the contact count, X and Y when their maxima are readable, and the contact id,
    // in the same way HidP_GetValueCaps builds its list. For example, a pen with tip, barrel and
    // readable maxima but no count gives 2 buttons and 2 values.
    USHORT buttons = 0;
    USHORT values = p->hasCount ? 1 : 0;
    for (int i = 0; i < p->collectionCount; ++i) {
        const DigitizerCollection& c = p->collections[i];
        buttons += (c.tip ? 1 : 0) + (c.barrel ? 1 : 0);
        values += (c.maxReadable ? 2 : 0) + (c.contactId ? 1 : 0);
    }
    caps->NumberInputButtonCaps = buttons;
    caps->NumberInputValueCaps = values;
    return HIDP_STATUS_SUCCESS;
}

NTSTATUS HidP_GetSpecificButtonCaps(HIDP_REPORT_TYPE type, USHORT page, USHORT link, USHORT usage,
                                    HIDP_BUTTON_CAPS* caps, USHORT* length, PDIGITIZER_PREPARSED p)
{
    if (!ValidLayout(p))
        return HIDP_STATUS_INVALID_PREPARSED_DATA;
    if (type != HidP_Input)
        return HIDP_STATUS_INVALID_REPORT_TYPE;
    if (!length)
        return HIDP_STATUS_BUFFER_TOO_SMALL;
    // n counts every match, even past the caller's room. With a null caps array, room is 0,
    // nothing is written, and the call succeeds with the total in *length, so it works as a size
    // query.
    USHORT n = 0;
    const USHORT room = caps ? *length : 0;
    auto add = [&](const DigitizerCollection& c, USHORT u) {
        // A zero page, link or usage matches any value.
        if ((page && page != kPageDigitizer) || (link && link != c.link) || (usage && usage != u))
            return;
        if (n < room) {
            HIDP_BUTTON_CAPS& b = caps[n];
            b = HIDP_BUTTON_CAPS{};
            b.UsagePage = kPageDigitizer;
            b.ReportID = p->reportId;
            b.IsAbsolute = c.absolute;
            b.LinkCollection = c.link;
            b.UsageMin = b.UsageMax = u;
        }
        ++n;
    };
    for (int i = 0; i < p->collectionCount; ++i) {
        const DigitizerCollection& c = p->collections[i];
        // A device that names its tip switch otherwise still lists it where a tip switch is asked for, as
        // descriptors with a usage range over it do.
        if (c.tip)
            add(c, usage == kUsageTipSwitch ? kUsageTipSwitch : TipUsage(c));
        if (c.barrel)
            add(c, kUsageBarrelSwitch);
    }
    // Entries up to room are already filled, but *length reports only what was written, not the
    // total.
    if (caps && n > room) {
        *length = room;
        return HIDP_STATUS_BUFFER_TOO_SMALL;
    }
    // Only when the tip switch was asked for by its standard usage does an entry carry 0x42 while
    // the collection names another usage. Such an entry becomes a range from one below 0x42 up to
    // that usage; for example, a tipUsage of 0x47 gives 0x41..0x47.
    if (caps)
        for (USHORT i = 0; i < n; ++i)
            if (caps[i].UsageMin == kUsageTipSwitch) {
                const int at = IndexOfLink(p, caps[i].LinkCollection);
                if (at >= 0 && p->collections[at].tipUsage) {
                    caps[i].IsRange = 1;
                    caps[i].UsageMin = kUsageTipSwitch - 1;
                    caps[i].UsageMax = p->collections[at].tipUsage;
                }
            }
    *length = n;
    return HIDP_STATUS_SUCCESS;
}

NTSTATUS HidP_GetButtonCaps(HIDP_REPORT_TYPE type, HIDP_BUTTON_CAPS* caps, USHORT* length, PDIGITIZER_PREPARSED p)
{
    return HidP_GetSpecificButtonCaps(type, 0, 0, 0, caps, length, p);
}

NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE type, HIDP_VALUE_CAPS* caps, USHORT* length, PDIGITIZER_PREPARSED p)
{
    if (!ValidLayout(p))
        return HIDP_STATUS_INVALID_PREPARSED_DATA;
    if (type != HidP_Input)
        return HIDP_STATUS_INVALID_REPORT_TYPE;
    if (!length)
        return HIDP_STATUS_BUFFER_TOO_SMALL;
    // Collected first so that the order (contact count, then X, Y and id per collection) is the
    // same however much room the caller gives.
    std::vector<HIDP_VALUE_CAPS> all;
    auto value = [&](const DigitizerCollection* c, USHORT page, USHORT usage, LONG max) {
        HIDP_VALUE_CAPS v{};
        v.UsagePage = page;
        v.ReportID = p->reportId;
        v.IsAbsolute = c ? c->absolute : 1;
        v.LinkCollection = c ? c->link : 0;
        v.Usage = usage;
        v.LogicalMax = max;
        all.push_back(v);
    };
    if (p->hasCount)
        value(nullptr, kPageDigitizer, kUsageContactCount, kMaxCollections);
    for (int i = 0; i < p->collectionCount; ++i) {
        const DigitizerCollection& c = p->collections[i];
        if (c.maxReadable) {
            value(&c, kPageGeneric, kUsageX, c.maxX);
            value(&c, kPageGeneric, kUsageY, c.maxY);
        }
        if (c.contactId)
            value(&c, kPageDigitizer, kUsageContactId, 255);
    }
    // Value-initialised entries keep LogicalMin at 0. A null caps array works as a size query here
    // too.
    const USHORT room = caps ? *length : 0;
    for (size_t i = 0; i < all.size() && i < room; ++i)
        caps[i] = all[i];
    if (caps && all.size() > room) {
        *length = room;
        return HIDP_STATUS_BUFFER_TOO_SMALL;
    }
    *length = static_cast<USHORT>(all.size());
    return HIDP_STATUS_SUCCESS;
}

ULONG HidP_MaxUsageListLength(HIDP_REPORT_TYPE type, USHORT page, PDIGITIZER_PREPARSED p)
{
    if (!ValidLayout(p) || type != HidP_Input)
        return 0;
    // At most a tip and a barrel per collection; for example, 3 collections allow 6 usages.
    return page == 0 || page == kPageDigitizer ? 2u * p->collectionCount : 0u;
}

NTSTATUS HidP_GetUsages(HIDP_REPORT_TYPE type, USHORT page, USHORT link, USHORT* usages, ULONG* length,
                        PDIGITIZER_PREPARSED p, const BYTE* report, ULONG reportLength)
{
    if (const NTSTATUS s = Check(type, p, report, reportLength); s != HIDP_STATUS_SUCCESS)
        return s;
    if (!length)
        return HIDP_STATUS_BUFFER_TOO_SMALL;
    std::vector<USHORT> down;
    // Any other page yields an empty list. The link must match exactly, so link 0 selects only
    // collections whose link is 0.
    if (page == kPageDigitizer)
        for (int i = 0; i < p->collectionCount; ++i) {
            const DigitizerCollection& c = p->collections[i];
            if (c.link != link)
                continue;
            const BYTE bits = report[kHeaderBytes + i * kContactBytes];
            if (c.tip && (bits & 1))
                down.push_back(TipUsage(c));
            if (c.barrel && (bits & 2))
                down.push_back(kUsageBarrelSwitch);
        }
    // A null usages array always gets BUFFER_TOO_SMALL, even when the list is empty, with the
    // needed count in *length.
    if (!usages || down.size() > *length) {
        *length = static_cast<ULONG>(down.size());
        return HIDP_STATUS_BUFFER_TOO_SMALL;
    }
    for (size_t i = 0; i < down.size(); ++i)
        usages[i] = down[i];
    *length = static_cast<ULONG>(down.size());
    return HIDP_STATUS_SUCCESS;
}

NTSTATUS HidP_GetUsageValue(HIDP_REPORT_TYPE type, USHORT page, USHORT link, USHORT usage, ULONG* value,
                            PDIGITIZER_PREPARSED p, const BYTE* report, ULONG reportLength)
{
    if (const NTSTATUS s = Check(type, p, report, reportLength); s != HIDP_STATUS_SUCCESS)
        return s;
    if (!value)
        return HIDP_STATUS_BUFFER_TOO_SMALL;
    // The count comes from the header and ignores the link argument.
    if (page == kPageDigitizer && usage == kUsageContactCount) {
        if (!p->hasCount)
            return HIDP_STATUS_USAGE_NOT_FOUND;
        *value = report[1];
        return HIDP_STATUS_SUCCESS;
    }
    const int i = IndexOfLink(p, link);
    if (i < 0)
        return HIDP_STATUS_USAGE_NOT_FOUND;
    const DigitizerCollection& c = p->collections[i];
    const BYTE* at = report + kHeaderBytes + i * kContactBytes;
    // Gated on xyReadable, not maxReadable, so X and Y can be read even when HidP_GetValueCaps
    // lists no entries for them. The 32-bit pattern is returned as is, so -1 reads as 0xFFFFFFFF.
    if (page == kPageGeneric && (usage == kUsageX || usage == kUsageY) && c.xyReadable) {
        *value = static_cast<ULONG>(GetLong(at + (usage == kUsageX ? 1 : 5)));
        return HIDP_STATUS_SUCCESS;
    }
    if (page == kPageDigitizer && usage == kUsageContactId && c.contactId) {
        *value = static_cast<ULONG>(GetLong(at + 9));
        return HIDP_STATUS_SUCCESS;
    }
    return HIDP_STATUS_USAGE_NOT_FOUND;
}

}  // namespace platform::input
