/*
 * Keeps the document as a wide string plus a parallel vector holding, for each character, an index
 * into a table of distinct formats; a hash multimap finds an existing table entry so equal formats
 * share one index. Every edit passes through Replace, which may first compact the table and then
 * splices text and indices together, keeping m_charFormat exactly as long as m_text. Methods that
 * read the selection rely on SetSel, SetText, SetRtf and ReplaceSel leaving it ordered and inside
 * the text. Runs are built only on demand by GetRuns, which feeds the RTF writer; SetRtf rebuilds
 * the whole store from the reader's runs.
 */
#include "platform/richtext/RichTextDoc.h"

#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <algorithm>
#include <cassert>

namespace richtext {

namespace {
// The format table only grows while formats are set; past this many entries unused ones are dropped.
constexpr size_t kCompactThreshold = 256;

// Combines every field, so equal formats always hash equal as FormatIndex needs; unequal formats
// that collide are told apart by the full comparison there.
size_t HashFormat(const RichCharFormat& f)
{
    size_t h = std::hash<std::wstring>()(f.faceName);
    for (const size_t v : {size_t{f.charSet}, size_t{f.pitchAndFamily}, static_cast<size_t>(f.height),
                           size_t{f.textColor}, size_t{f.effects}, size_t{f.backColor}, size_t{f.autoBackColor}})
        h = h * 1000003u ^ v;
    return h;
}
} // namespace

// Example: "a\r\nb\nc\0d" becomes "a\rb\rc": the NUL cuts the tail, CR LF collapses to one CR and
// a lone LF turns into CR.
std::wstring NormalizeParagraphMarks(std::wstring_view text)
{
    const size_t nul = text.find(L'\0');
    if (nul != std::wstring_view::npos) {
        text = text.substr(0, nul);
    }
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r') {
            out.push_back(L'\r');
            if (i + 1 < text.size() && text[i + 1] == L'\n') {
                ++i;
            }
        } else if (c == L'\n') {
            out.push_back(L'\r');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

CRichTextDoc::CRichTextDoc() : m_owner(std::this_thread::get_id()) {}

void CRichTextDoc::CheckThread() const
{
    assert(IsOwnerThread() && "a rich-text document is used only on the thread that created it");
}

uint32_t CRichTextDoc::FormatIndex(const RichCharFormat& format)
{
    // Looked up by hash: a document may bring tens of thousands of formats, and a scan per run would make loading
    // it quadratic.
    const size_t hash = HashFormat(format);
    const auto [first, last] = m_formatLookup.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (m_formats[it->second] == format) {
            return it->second;
        }
    }
    // New formats are appended at the end, so indices already stored in m_charFormat stay valid.
    m_formats.push_back(format);
    const auto index = static_cast<uint32_t>(m_formats.size() - 1);
    m_formatLookup.emplace(hash, index);
    return index;
}

void CRichTextDoc::MaybeCompactFormats()
{
    if (m_formats.size() >= m_compactAt) {
        CompactFormats();
        // When most formats are still in use, wait until the table has doubled: compacting at every edit would
        // walk the whole text each time.
        m_compactAt = std::max(kCompactThreshold, 2 * m_formats.size());
    }
}

// Keeps only formats some character refers to, numbered in order of first use; remap holds -1 for
// a format not yet seen. Example: table [A, B, C] with characters using C, A, C gives table [C, A]
// and indices 0, 1, 0. The lookup is rebuilt afterwards because every index may have changed.
void CRichTextDoc::CompactFormats()
{
    std::vector<RichCharFormat> used;
    std::vector<int64_t> remap(m_formats.size(), -1);
    for (uint32_t& idx : m_charFormat) {
        if (remap[idx] < 0) {
            remap[idx] = static_cast<int64_t>(used.size());
            used.push_back(m_formats[idx]);
        }
        idx = static_cast<uint32_t>(remap[idx]);
    }
    m_formats = std::move(used);
    m_formatLookup.clear();
    for (size_t i = 0; i < m_formats.size(); ++i) {
        m_formatLookup.emplace(HashFormat(m_formats[i]), static_cast<uint32_t>(i));
    }
}

// Resets the table and its compaction threshold along with the text, so no format of the old
// content survives; the caret is set after Replace because Replace does not move it.
void CRichTextDoc::SetText(std::wstring_view text)
{
    CheckThread();
    m_text.clear();
    m_charFormat.clear();
    m_formats.clear();
    m_formatLookup.clear();
    m_compactAt = kCompactThreshold;
    m_insertFormat.reset();
    Replace(0, 0, NormalizeParagraphMarks(text), m_default);
    m_selStart = m_selEnd = 0;
}

std::wstring CRichTextDoc::GetText() const
{
    CheckThread();
    return m_text;
}

LONG CRichTextDoc::GetTextLength() const
{
    CheckThread();
    // Example: "a\rb" holds 3 characters and one CR, so its length is 4.
    return static_cast<LONG>(m_text.size() + std::count(m_text.begin(), m_text.end(), L'\r'));
}

LONG CRichTextDoc::GetCharCount() const
{
    CheckThread();
    return static_cast<LONG>(m_text.size());
}

// Examples with 5 characters: (0, -1) gives 0..5; (-1, 2) gives a caret at 5; (4, 2) gives 2..4;
// (9, 9) gives a caret at 5.
void CRichTextDoc::SetSel(LONG start, LONG end)
{
    CheckThread();
    const LONG n = static_cast<LONG>(m_text.size());
    if (start < 0) {
        start = end = n;
    }
    if (end < 0 || end > n) {
        end = n;
    }
    start = std::min(start, n);
    if (start > end) {
        std::swap(start, end);
    }
    // The pending insertion format is dropped only when the selection really changes, so setting
    // the same caret again keeps it.
    if (start != m_selStart || end != m_selEnd) {
        m_insertFormat.reset();
    }
    m_selStart = start;
    m_selEnd = end;
}

void CRichTextDoc::GetSel(LONG& start, LONG& end) const
{
    CheckThread();
    start = m_selStart;
    end = m_selEnd;
}

std::wstring CRichTextDoc::GetSelText() const
{
    CheckThread();
    // Bounds need no checks: SetSel keeps the selection ordered and within the text.
    return m_text.substr(m_selStart, m_selEnd - m_selStart);
}

RichCharFormat CRichTextDoc::InsertionFormat() const
{
    if (m_insertFormat) {
        return *m_insertFormat;
    }
    const size_t p = static_cast<size_t>(m_selStart);
    // A non-empty selection takes the format of its first selected character.
    if (m_selEnd > m_selStart) {
        return m_formats[m_charFormat[p]];
    }
    // At a caret the text typed continues the character before it, except at the start of a paragraph, which
    // takes the format of what follows.
    if (p > 0 && (m_text[p - 1] != L'\r' || p == m_text.size())) {
        return m_formats[m_charFormat[p - 1]];
    }
    if (p < m_text.size()) {
        return m_formats[m_charFormat[p]];
    }
    // Only an empty document gets here.
    return m_default;
}

// Precondition: 0 <= start <= end <= text length. Compaction must come before FormatIndex: a
// format just added but not yet used by any character would be dropped by it, leaving idx pointing
// past the table.
void CRichTextDoc::Replace(LONG start, LONG end, std::wstring_view text, const RichCharFormat& format)
{
    MaybeCompactFormats();
    // Empty text stores no index, so 0 is never used; skipping FormatIndex keeps an unused format
    // out of the table.
    const uint32_t idx = text.empty() ? 0 : FormatIndex(format);
    m_text.replace(start, end - start, text);
    m_charFormat.erase(m_charFormat.begin() + start, m_charFormat.begin() + end);
    m_charFormat.insert(m_charFormat.begin() + start, text.size(), idx);
}

void CRichTextDoc::ReplaceSel(std::wstring_view text)
{
    CheckThread();
    const std::wstring normalized = NormalizeParagraphMarks(text);
    // Taken before Replace deletes the selected characters, since it reads the first of them.
    const RichCharFormat format = InsertionFormat();
    Replace(m_selStart, m_selEnd, normalized, format);
    m_selStart = m_selEnd = m_selStart + static_cast<LONG>(normalized.size());
    // The pending format has been used by this insertion; the next one at the caret follows the
    // inserted text's last character.
    m_insertFormat.reset();
}

void CRichTextDoc::SetDefaultCharFormat(const RichCharFormat& format, DWORD mask)
{
    CheckThread();
    ApplyCharFormat(m_default, format, mask);
}

DWORD CRichTextDoc::GetSelectionCharFormat(RichCharFormat& format) const
{
    CheckThread();
    if (m_selEnd == m_selStart) {
        format = InsertionFormat();
        return kAllFormatMask;
    }
    // A selection with one format index reports the full mask; the loop compares only characters
    // whose index differs from the first, and stops once no attribute is shared.
    const uint32_t first = m_charFormat[m_selStart];
    format = m_formats[first];
    DWORD mask = kAllFormatMask;
    for (LONG i = m_selStart + 1; i < m_selEnd && mask != 0; ++i) {
        if (m_charFormat[i] != first) {
            mask &= SameAttributesMask(format, m_formats[m_charFormat[i]]);
        }
    }
    return mask;
}

void CRichTextDoc::SetSelectionCharFormat(const RichCharFormat& format, DWORD mask)
{
    CheckThread();
    if (m_selEnd == m_selStart) {
        RichCharFormat insertion = InsertionFormat();
        ApplyCharFormat(insertion, format, mask);
        m_insertFormat = insertion;
        return;
    }
    // Compacted once before the loop, because mapped keeps indices that a compaction would
    // renumber.
    MaybeCompactFormats();
    // Each distinct old format maps to one new format: look each up once, not once per character.
    std::vector<std::pair<uint32_t, uint32_t>> mapped;
    for (LONG i = m_selStart; i < m_selEnd; ++i) {
        const uint32_t old = m_charFormat[i];
        // mapped has one entry per distinct old format in the selection, each pointing to its
        // changed counterpart.
        auto it = std::find_if(mapped.begin(), mapped.end(), [old](const auto& m) { return m.first == old; });
        if (it == mapped.end()) {
            RichCharFormat changed = m_formats[old];
            ApplyCharFormat(changed, format, mask);
            mapped.emplace_back(old, FormatIndex(changed));
            it = mapped.end() - 1;
        }
        m_charFormat[i] = it->second;
    }
}

std::vector<RichTextRun> CRichTextDoc::GetRuns() const
{
    CheckThread();
    std::vector<RichTextRun> runs;
    size_t i = 0;
    while (i < m_text.size()) {
        size_t j = i + 1;
        // Example: "ab" in bold followed by "c" in plain gives two runs, "ab" and "c".
        while (j < m_text.size() && m_formats[m_charFormat[j]] == m_formats[m_charFormat[i]]) {
            ++j;
        }
        runs.push_back({m_text.substr(i, j - i), m_formats[m_charFormat[i]]});
        i = j;
    }
    return runs;
}

std::string CRichTextDoc::GetRtf() const
{
    CheckThread();
    return WriteRtf(GetRuns(), m_default);
}

// The RTF is parsed into a local vector first, so a failed read leaves the document untouched.
bool CRichTextDoc::SetRtf(std::string_view rtf)
{
    CheckThread();
    std::vector<RichTextRun> runs;
    if (!ReadRtf(rtf, runs)) {
        return false;
    }
    m_text.clear();
    m_charFormat.clear();
    m_formats.clear();
    m_formatLookup.clear();
    m_compactAt = kCompactThreshold;
    m_insertFormat.reset();
    for (const auto& run : runs) {
        // Each run is appended at the end; runs with equal formats share one table entry through
        // FormatIndex.
        Replace(static_cast<LONG>(m_text.size()), static_cast<LONG>(m_text.size()), run.text, run.format);
    }
    m_selStart = m_selEnd = 0;
    return true;
}

} // namespace richtext
