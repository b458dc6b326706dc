/*
 * Turns formatted text runs into one RTF document string. Write first gathers each distinct font
 * (face, character set, pitch and family) and each non-automatic colour into tables, with the
 * default format's font always at index 0 to match \deff0. It then emits the header, the font
 * table, the colour table and the runs. Between runs, AppendFormatChange writes only the control
 * words whose values changed. m_delimit records whether the output ends in a control word, so
 * AppendLiteral knows when a blank must separate it from following text.
 */
#include "platform/richtext/RtfWriter.h"

#include "platform/richtext/CodePage.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace richtext {

namespace {

// Equality compares all three fields, so one face under two character sets takes two font table
// entries.
struct FontEntry {
    std::wstring face;
    BYTE charSet;
    BYTE pitchAndFamily;
    bool operator==(const FontEntry&) const = default;
};

FontEntry FontOf(const RichCharFormat& f)
{
    return {f.faceName, f.charSet, f.pitchAndFamily};
}

// Reads the family from the high nibble; the low two bits are the pitch, written separately as
// \fprq. For example, 0x22 gives 0x20 and so \fswiss, and a nibble of 0 or above 0x50 gives \fnil.
const char* FamilyWord(BYTE pitchAndFamily)
{
    switch (pitchAndFamily & 0xF0) {
    case 0x10:
        return "\\froman";
    case 0x20:
        return "\\fswiss";
    case 0x30:
        return "\\fmodern";
    case 0x40:
        return "\\fscript";
    case 0x50:
        return "\\fdecor";
    default:
        return "\\fnil";
    }
}

class CWriter {
  public:
    std::string Write(const std::vector<RichTextRun>& runs, const RichCharFormat& defaultFormat);

  private:
    size_t FontIndex(const RichCharFormat& f) const;
    size_t ColorIndex(const RichCharFormat& f) const; // 0 is the automatic colour
    void AppendWord(const char* word, long param);
    void AppendWord(const char* word);
    void AppendRaw(std::string_view text);
    void AppendLiteral(std::string_view text);
    void AppendText(std::wstring_view text, UINT codePage, bool fontName);
    void AppendFormatChange(const RichCharFormat* previous, const RichCharFormat& f);

    std::string m_out;
    std::vector<FontEntry> m_fonts;
    std::vector<COLORREF> m_colors; // the table's entries after the automatic one
    CCodePageConverter m_converter;
    bool m_delimit = false; // the output ends in a control word
};

// Linear search that returns m_fonts.size() when the font is absent; Write uses that value as its
// test for a new entry.
size_t CWriter::FontIndex(const RichCharFormat& f) const
{
    return std::find(m_fonts.begin(), m_fonts.end(), FontOf(f)) - m_fonts.begin();
}

// Only the RGB bytes are compared because the high byte is masked off. The result is offset by one
// past the automatic entry, so an absent colour yields m_colors.size() + 1.
size_t CWriter::ColorIndex(const RichCharFormat& f) const
{
    if (f.AutoColor()) {
        return 0;
    }
    return 1 + (std::find(m_colors.begin(), m_colors.end(), f.textColor & 0xFFFFFF) - m_colors.begin());
}

void CWriter::AppendWord(const char* word, long param)
{
    char buf[48];
    std::snprintf(buf, sizeof(buf), "%s%ld", word, param);
    AppendWord(buf);
}

void CWriter::AppendWord(const char* word)
{
    m_out += word;
    m_delimit = true;
}

// Raw text such as a brace or \'hh already ends a preceding control word, so no blank is needed
// after it.
void CWriter::AppendRaw(std::string_view text)
{
    m_out += text;
    m_delimit = false;
}

void CWriter::AppendLiteral(std::string_view text)
{
    // A control word ends at the first character that cannot continue it. Where the text would continue it (a
    // letter, a digit, a '-' that could start a parameter) or is a blank that the reader would swallow, a blank
    // goes between as the delimiter.
    if (m_delimit && !text.empty()) {
        const unsigned char first = static_cast<unsigned char>(text.front());
        if (std::isalnum(first) != 0 || first == ' ' || first == '-') {
            m_out += ' ';
        }
    }
    AppendRaw(text);
}

// With fontName set, CR, tab and VT are not turned into control words and fall through to the
// encoding branch, while ';' is escaped.
void CWriter::AppendText(std::wstring_view text, UINT codePage, bool fontName)
{
    for (wchar_t c : text) {
        if (c == L'\\' || c == L'{' || c == L'}') {
            const char escaped[] = {'\\', static_cast<char>(c), 0};
            AppendRaw(escaped);
        } else if (c == L'\r' && !fontName) {
            AppendWord("\\par");
            AppendRaw("\r\n");
        } else if (c == L'\t' && !fontName) {
            AppendWord("\\tab");
        } else if (c == L'\v' && !fontName) {
            AppendWord("\\line");
        } else if (c == L';' && fontName) {
            AppendRaw("\\'3b"); // a literal ';' would end the name
        } else if (c >= 0x20 && c < 0x7F) {
            const char literal[] = {static_cast<char>(c), 0};
            AppendLiteral(literal);
        } else {
            std::string bytes;
            // Characters the run's code page holds go as \'hh bytes; for example, é under code
            // page 1252 becomes \'e9.
            if (m_converter.Encode(c, codePage, bytes)) {
                for (unsigned char b : bytes) {
                    char buf[8];
                    std::snprintf(buf, sizeof(buf), "\\'%02x", b);
                    AppendRaw(buf);
                }
            } else {
                // \uN takes a signed 16-bit value; characters beyond the BMP go as a surrogate pair. The '?' is
                // the one-byte fallback that \uc1 announces.
                auto unit = [this](unsigned u) {
                    AppendWord("\\u", static_cast<long>(static_cast<int16_t>(static_cast<uint16_t>(u))));
                    AppendLiteral("?");
                };
                const unsigned cp = static_cast<unsigned>(c);
                // Reached only where wchar_t is wider than 16 bits. For example, U+1F600 minus
                // 0x10000 is 0xF600, giving 0xD83D and 0xDE00. Values above 0x10FFFF write
                // nothing.
                if (cp > 0xFFFF && cp <= 0x10FFFF) {
                    unit(0xD800 + ((cp - 0x10000) >> 10));
                    unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
                } else if (cp <= 0xFFFF) {
                    unit(cp);
                }
            }
        }
    }
}

// For the first run (prev null), \f and \fs are always written, but colour and effects are written
// only when they differ from the reader's defaults of colour 0 and effects off.
void CWriter::AppendFormatChange(const RichCharFormat* prev, const RichCharFormat& f)
{
    const size_t font = FontIndex(f);
    if (prev == nullptr || FontIndex(*prev) != font) {
        AppendWord("\\f", static_cast<long>(font));
    }
    // \fs counts half points; twips that fall between two are rounded to the nearer.
    const long halfPoints = (f.height + 5) / 10;
    if (prev == nullptr || (prev->height + 5) / 10 != halfPoints) {
        AppendWord("\\fs", halfPoints);
    }
    const size_t color = ColorIndex(f);
    if (prev == nullptr ? color != 0 : ColorIndex(*prev) != color) {
        AppendWord("\\cf", static_cast<long>(color));
    }
    if (prev == nullptr ? f.Bold() : prev->Bold() != f.Bold()) {
        AppendWord(f.Bold() ? "\\b" : "\\b0");
    }
    if (prev == nullptr ? f.Italic() : prev->Italic() != f.Italic()) {
        AppendWord(f.Italic() ? "\\i" : "\\i0");
    }
    if (prev == nullptr ? f.Underline() : prev->Underline() != f.Underline()) {
        AppendWord(f.Underline() ? "\\ul" : "\\ulnone");
    }
}

// Both tables must be complete before the body, because they precede it and every run refers to
// them by index.
std::string CWriter::Write(const std::vector<RichTextRun>& runs, const RichCharFormat& defaultFormat)
{
    // An empty document is written in the default format, so its colour needs a table entry too.
    std::vector<const RichCharFormat*> used;
    for (const auto& run : runs) {
        used.push_back(&run.format);
    }
    if (runs.empty()) {
        used.push_back(&defaultFormat);
    }
    // Pushed first so that the default font is always f0.
    m_fonts.push_back(FontOf(defaultFormat));
    for (const RichCharFormat* f : used) {
        if (FontIndex(*f) == m_fonts.size()) {
            m_fonts.push_back(FontOf(*f));
        }
        // Automatic colours need no entry; they use index 0.
        if (!f->AutoColor() && ColorIndex(*f) == m_colors.size() + 1) {
            m_colors.push_back(f->textColor & 0xFFFFFF);
        }
    }

    AppendRaw("{");
    AppendWord("\\rtf1\\ansi\\ansicpg1252\\deff0");
    AppendRaw("{");
    AppendWord("\\fonttbl");
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        const auto& font = m_fonts[i];
        AppendRaw("{");
        AppendWord("\\f", static_cast<long>(i));
        AppendWord(FamilyWord(font.pitchAndFamily));
        if ((font.pitchAndFamily & 0x03) != 0) {
            AppendWord("\\fprq", font.pitchAndFamily & 0x03);
        }
        AppendWord("\\fcharset", font.charSet);
        AppendText(font.face, CodePageFromCharset(font.charSet, kCodePageAnsiLatin), true);
        AppendRaw(";}");
    }
    AppendRaw("}\r\n");
    if (!m_colors.empty()) {
        AppendRaw("{");
        AppendWord("\\colortbl");
        // The leading empty entry is colour 0, the automatic colour.
        AppendRaw(" ;");
        for (COLORREF c : m_colors) {
            AppendWord("\\red", GetRValue(c));
            AppendWord("\\green", GetGValue(c));
            AppendWord("\\blue", GetBValue(c));
            AppendRaw(";");
        }
        AppendRaw("}\r\n");
    }
    AppendWord("\\uc1\\pard");
    const RichCharFormat* prev = nullptr;
    for (const auto& run : runs) {
        AppendFormatChange(prev, run.format);
        AppendText(run.text, CodePageFromCharset(run.format.charSet, kCodePageAnsiLatin), false);
        prev = &run.format;
    }
    // An empty document still states the default format, so its closing \par carries it.
    if (prev == nullptr) {
        AppendFormatChange(nullptr, defaultFormat);
    }
    AppendWord("\\par");
    AppendRaw("\r\n}\r\n");
    // The output is moved out and the tables are never cleared, so a CWriter serves one call only.
    return std::move(m_out);
}

} // namespace

std::string WriteRtf(const std::vector<RichTextRun>& runs, const RichCharFormat& defaultFormat)
{
    // A fresh writer each time keeps one document's fonts and colours from leaking into the next.
    CWriter writer;
    return writer.Write(runs, defaultFormat);
}

} // namespace richtext
