/*
 * Converts text spans to the native rich-text value and back through a rich-text engine. Building
 * appends each span at the end of an emptied engine, formats only the appended range, then
 * base64-encodes the RTF up to its first zero byte. Splitting decodes the value, loads it as RTF
 * and walks it one character at a time, merging neighbouring characters of equal format into one
 * span. Both directions leave the engine empty. The colour, byte-widening and base64 helpers
 * connect the span maps' text form to the engine's wide strings.
 */
#include "board/engine/KEXRichText.h"

#include "board/engine/ConvertHelpers.h"
#include "platform/base/NumFormat.h"
#include "platform/base/StrConv.h"
#include "platform/codec/Base64.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

using richtext::CRichTextDoc;
using richtext::RichCharFormat;

namespace {

// The control can hold no taller character than this; larger sizes are cut to it.
constexpr LONG kMaxTwips = 32760;

// A missing key gives an empty string, which later parses as black, size zero and no effects.
std::wstring SpanValue(const KEXAttributeMap& span, const wchar_t* key)
{
    auto it = span.find(key);
    return it == span.end() ? std::wstring() : it->second;
}

// The defaulted comparison checks every field, so a difference in any one of them ends the current
// run.
struct RunAttributes {
    COLORREF color = 0;
    std::wstring face;
    float size = 0;
    std::wstring stretch;
    std::wstring style;
    std::wstring weight;
    std::wstring align;
    std::wstring decoration;

    bool operator==(const RunAttributes&) const = default;
};

// Text and face go back to byte-widened UTF-8, the form the span maps carry.
KEXAttributeMap EmitRun(const RunAttributes& a, const std::wstring& text)
{
    return {
        {L"CDATA", widenBytes(WideToUtf8(text))},
        {L"fill", formatColorText(a.color)},
        {L"fontFamily", widenBytes(WideToUtf8(a.face))},
        {L"fontSize", FormatDoubleW(a.size, "%f")},
        {L"fontStretch", a.stretch},
        {L"fontStyle", a.style},
        {L"fontWeight", a.weight},
        {L"textAlign", a.align},
        {L"textDecoration", a.decoration},
    };
}

// The mask holds only this effect bit, so other effects of the selection stay as they are; effects
// set to the bit turns it on and 0 turns it off.
void SetEffect(CRichTextDoc& engine, DWORD effect, bool on)
{
    RichCharFormat f;
    f.effects = on ? effect : 0;
    engine.SetSelectionCharFormat(f, effect);
}

} // namespace

// For example RGB(255, 128, 0) gives "#ff8000"; sixteen characters hold the seven plus the
// terminator.
std::wstring formatColorText(COLORREF color)
{
    wchar_t buf[16];
    std::swprintf(buf, 16, L"#%02x%02x%02x", GetRValue(color), GetGValue(color), GetBValue(color));
    return buf;
}

COLORREF parseColorText(const std::wstring& text)
{
    // Only seven characters are parsed; "#fff" or a name gives black.
    if (text.size() != 7) {
        return RGB(0, 0, 0);
    }
    // Leading and trailing '#' are stripped, so "#ff8000" leaves "ff8000".
    std::wstring digits = text;
    while (!digits.empty() && digits.back() == L'#') {
        digits.pop_back();
    }
    const size_t first = digits.find_first_not_of(L'#');
    digits = first == std::wstring::npos ? std::wstring() : digits.substr(first);
    unsigned long n = 0;
    for (wchar_t c : digits) {
        int v;
        if (c >= L'0' && c <= L'9') {
            v = c - L'0';
        } else if (c >= L'a' && c <= L'f') {
            v = c - L'a' + 10;
        } else if (c >= L'A' && c <= L'F') {
            v = c - L'A' + 10;
        } else {
            // Parsing stops at the first non-hex character and keeps the digits read so far.
            break;
        }
        n = n * 16 + static_cast<unsigned long>(v);
    }
    // For example 0xff8000 splits into red 0xff, green 0x80 and blue 0x00.
    return RGB((n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF);
}

// Characters above 0xFF lose their high bits; for byte-widened UTF-8 this restores the original
// bytes.
std::string narrowByTruncation(const std::wstring& text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (wchar_t c : text) {
        bytes.push_back(static_cast<char>(static_cast<unsigned char>(c & 0xFF)));
    }
    return bytes;
}

std::wstring widenBytes(const std::string& bytes)
{
    std::wstring text;
    text.reserve(bytes.size());
    for (unsigned char b : bytes) {
        text.push_back(static_cast<wchar_t>(b));
    }
    return text;
}

std::wstring base64Encode(const std::string& bytes)
{
    return Base64EncodeW(bytes.data(), bytes.size());
}

// An undecodable text gives an empty string, which callers treat as no content.
std::string base64Decode(const std::wstring& text)
{
    std::vector<unsigned char> bytes;
    if (!Base64Decode(std::wstring_view(text), bytes)) {
        return {};
    }
    std::string out(bytes.begin(), bytes.end());
    const size_t zero = out.find('\0');
    if (zero != std::string::npos) {
        out.resize(zero);
    }
    return out;
}

std::wstring KEXRichTextFromSpans(CRichTextDoc& engine, const KEXAttributeList& spans,
                                  const KEXRichTextDefaults& defaults)
{
    // Start from the text entry's font, size and black, with no effects.
    RichCharFormat base;
    base.faceName = defaults.faceName;
    base.charSet = defaults.charSet;
    base.pitchAndFamily = defaults.pitchAndFamily;
    const LONG defaultTwips = richtext::FontSizeToTwips(defaults.fontSize, defaults.dpi);
    // A default size that gives no positive height leaves the format's own height in place.
    if (defaultTwips > 0) {
        base.height = std::min(defaultTwips, kMaxTwips);
    }
    base.textColor = RGB(0, 0, 0);
    base.effects = 0;
    engine.SetDefaultCharFormat(base, richtext::kAllFormatMask);
    engine.SetText(L"");
    engine.SetSel(0, 0);

    for (const auto& span : spans) {
        const COLORREF color = parseColorText(SpanValue(span, L"fill"));
        const std::wstring face = Utf8ToWide(narrowByTruncation(SpanValue(span, L"fontFamily")));
        const double size = KEXReadNumber(SpanValue(span, L"fontSize"));
        const std::wstring style = SpanValue(span, L"fontStyle");
        const std::wstring weight = SpanValue(span, L"fontWeight");
        const std::wstring decoration = SpanValue(span, L"textDecoration");
        const std::wstring text = Utf8ToWide(narrowByTruncation(SpanValue(span, L"CDATA")));

        // The caret goes to the end and its position is read back as start, so the inserted text
        // can then be selected from start to the end and formatted on its own.
        engine.SetSel(-1, -1);
        LONG start = 0;
        LONG end = 0;
        engine.GetSel(start, end);
        engine.ReplaceSel(text);
        engine.SetSel(start, -1);

        RichCharFormat current;
        // The new text's character set and pitch are read so that the face change below can keep
        // them.
        engine.GetSelectionCharFormat(current);

        // The same format object is reused; each call applies only the fields named in its mask.
        RichCharFormat f;
        f.textColor = color;
        f.effects = 0; // the colour is the span's own, never the automatic one
        engine.SetSelectionCharFormat(f, CFM_COLOR);

        f.faceName = face;
        f.charSet = current.charSet;
        f.pitchAndFamily = current.pitchAndFamily;
        engine.SetSelectionCharFormat(f, CFM_FACE | CFM_CHARSET);

        // A size that gives no height (missing, zero, negative) leaves the default height in place.
        const double twips = size * 20.0;
        if (twips >= 1.0) {
            f.height = twips >= kMaxTwips ? kMaxTwips : static_cast<LONG>(twips);
            engine.SetSelectionCharFormat(f, CFM_SIZE);
        }

        // Any style other than empty or "normal" turns italic on, for example "oblique"; likewise
        // any weight but empty or "normal", including "400", turns bold on.
        SetEffect(engine, CFE_ITALIC, !style.empty() && style != L"normal");
        SetEffect(engine, CFE_BOLD, !weight.empty() && weight != L"normal");
        SetEffect(engine, CFE_UNDERLINE, decoration == L"underline");
        engine.SetSel(0, 0);
    }

    const std::string rtf = engine.GetRtf();
    // The RTF is cut at its first zero byte before encoding.
    const std::wstring value = base64Encode(rtf.substr(0, rtf.find('\0')));
    engine.SetText(L"");
    return value;
}

KEXAttributeList KEXRichTextToSpans(CRichTextDoc& engine, const std::wstring& value)
{
    // The engine is emptied first, so an undecodable value yields no text and no spans.
    engine.SetText(L"");
    const std::string bytes = base64Decode(value);
    if (!bytes.empty()) {
        engine.SetRtf(bytes);
    }

    KEXAttributeList spans;
    RunAttributes run;
    std::wstring runText;
    const LONG length = engine.GetTextLength();
    // Each character is selected on its own to read its format; for "ab" in bold followed by a
    // plain "c", the change at "c" emits the span "ab" and starts a new run.
    for (LONG i = 0; i < length; ++i) {
        engine.SetSel(i, i + 1);
        RichCharFormat f;
        engine.GetSelectionCharFormat(f);
        RunAttributes a;
        a.color = richtext::EffectiveTextColor(f);
        a.face = f.faceName;
        // Twips to points: 240 gives 12.
        a.size = static_cast<float>(f.height) * 0.05f;
        a.style = f.Italic() ? L"italic" : L"normal";
        a.weight = f.Bold() ? L"bold" : L"normal";
        a.decoration = f.Underline() ? L"underline" : L"";
        // Stretch and alignment are not read from the RTF and take fixed values.
        a.stretch = L"normal";
        a.align = L"start";
        const std::wstring selected = engine.GetSelText();
        if (i == 0) {
            run = a;
            runText = selected;
        } else if (a == run) {
            runText += selected;
        } else {
            spans.push_back(EmitRun(run, runText));
            run = a;
            runText = selected;
        }
    }
    engine.SetText(L"");
    engine.SetSel(0, 0);
    // The last run is emitted only here; an empty text leaves runText empty and gives no spans.
    if (!runText.empty()) {
        spans.push_back(EmitRun(run, runText));
    }
    return spans;
}
