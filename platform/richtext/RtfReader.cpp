/*
 * Turns RTF bytes into formatted runs in one forward pass. Read walks the input and sends braces
 * to OpenGroup and CloseGroup, which save and restore GroupState on a stack, backslashes to
 * ControlWord, which parses a word with an optional signed parameter, a hex escape or a control
 * symbol, and other bytes to HandleByte. The destination in the current GroupState decides where
 * content goes: the text, the font table, the colour table or nowhere. Text bytes are buffered
 * with their code page and decoded only when the format or code page changes or a group opens or
 * closes, so consecutive \'hh bytes of one character decode together.
 */
#include "platform/richtext/RtfReader.h"

#include "platform/richtext/CodePage.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace richtext {

namespace {

// Skip discards everything until its group closes; nested groups inherit it because OpenGroup
// pushes the state unchanged.
enum class Dest { Text, FontTable, ColorTable, Skip };

// Character properties carried from group to group; restored when a group closes.
struct GroupState {
    Dest dest = Dest::Text;
    int font = -1; // -1: the document's default font (\deff)
    // Half points: 24 is 12 points, which CurrentFormat turns into 240 twips.
    long halfPoints = 24;
    int color = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int uc = 1;
};

struct FontDef {
    std::wstring name;
    // 1 is DEFAULT_CHARSET; hasCharSet records whether \fcharset was actually given, since
    // CodePageOf uses the character set only then.
    BYTE charSet = 1; // DEFAULT_CHARSET until \fcharset says otherwise
    bool hasCharSet = false;
    BYTE pitchAndFamily = 0;
    UINT codePage = 0; // \cpg, 0 when not given
};

// Destinations whose text is never shown, or that hold data the engine does not keep. List texts and numbering
// are skipped too: they repeat what a list definition generates, and the engine keeps no lists.
const std::unordered_set<std::string_view> kSkippedDestinations = {"stylesheet",
                                                                   "info",
                                                                   "pict",
                                                                   "object",
                                                                   "objdata",
                                                                   "header",
                                                                   "headerl",
                                                                   "headerr",
                                                                   "headerf",
                                                                   "footer",
                                                                   "footerl",
                                                                   "footerr",
                                                                   "footerf",
                                                                   "footnote",
                                                                   "annotation",
                                                                   "atnid",
                                                                   "atnauthor",
                                                                   "listtable",
                                                                   "listoverridetable",
                                                                   "revtbl",
                                                                   "rsidtbl",
                                                                   "filetbl",
                                                                   "xmlnstbl",
                                                                   "themedata",
                                                                   "colorschememapping",
                                                                   "latentstyles",
                                                                   "datastore",
                                                                   "nonshppict",
                                                                   "shp",
                                                                   "shpinst",
                                                                   "fldinst",
                                                                   "comment",
                                                                   "pntext",
                                                                   "listtext",
                                                                   "pn",
                                                                   "pntxta",
                                                                   "pntxtb",
                                                                   "txe",
                                                                   "xe",
                                                                   "tc",
                                                                   "template",
                                                                   "generator",
                                                                   "private",
                                                                   "bkmkstart",
                                                                   "bkmkend",
                                                                   "docvar",
                                                                   "userprops",
                                                                   "passwordhash",
                                                                   "ftnsep",
                                                                   "ftnsepc",
                                                                   "ftncn",
                                                                   "aftnsep",
                                                                   "aftnsepc",
                                                                   "aftncn",
                                                                   "title",
                                                                   "subject",
                                                                   "author",
                                                                   "operator",
                                                                   "keywords",
                                                                   "doccomm",
                                                                   "company",
                                                                   "category",
                                                                   "manager",
                                                                   "hlinkbase",
                                                                   "creatim",
                                                                   "revtim",
                                                                   "printim",
                                                                   "buptim",
                                                                   "pgdsctbl",
                                                                   "background",
                                                                   "fchars",
                                                                   "lchars",
                                                                   "mmathPr"};

// Paragraph, section, page, line and row ends all become the engine's paragraph mark; cells become
// tabs.
const std::unordered_map<std::string_view, wchar_t> kSpecialCharacters = {
    {"par", L'\r'},     {"sect", L'\r'},     {"page", L'\r'},       {"line", L'\r'},       {"row", L'\r'},
    {"nestrow", L'\r'}, {"cell", L'\t'},     {"nestcell", L'\t'},   {"tab", L'\t'},        {"emdash", 0x2014},
    {"endash", 0x2013}, {"emspace", 0x2003}, {"enspace", 0x2002},   {"qmspace", 0x2005},   {"bullet", 0x2022},
    {"lquote", 0x2018}, {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"zwj", 0x200D},
    {"zwnj", 0x200C},   {"ltrmark", 0x200E}, {"rtlmark", 0x200F}};

const std::unordered_set<std::string_view> kUnderlineWords = {
    "ul",    "uld",      "uldash",    "uldashd",    "uldashdd",  "uldb",       "ulhwave", "ulldash", "ulth",
    "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw",     "ulwave"};

// Caps \fs so the height stays within range: 32767 half points are 327670 twips.
constexpr long kMaxHalfPoints = 32767;

class CReader {
  public:
    explicit CReader(std::string_view in) : m_in(in) {}
    std::vector<RichTextRun> Read();

  private:
    void OpenGroup();
    void CloseGroup();
    void ControlWord();
    void HandleWord(std::string_view word, bool hasParam, long param);
    void HandleTextWord(std::string_view word, bool hasParam, long param);
    void HandleFontTableWord(std::string_view word, bool hasParam, long param);
    void HandleSymbol(char c);
    void HandleByte(unsigned char b, bool escaped);
    void HandleUnicode(long param);
    void AppendChar(wchar_t c);
    bool ConsumeSkip();

    void FlushText();
    void FinishFontName();
    void FinishColor();
    UINT CodePageOf(const FontDef* font) const;
    UINT TextCodePage() const;
    UINT FontNameCodePage() const;
    const FontDef* FindFont(int index) const;
    RichCharFormat CurrentFormat() const;

    std::string_view m_in;
    size_t m_pos = 0;
    bool m_done = false;
    GroupState m_state;
    std::vector<GroupState> m_stack;

    // Used for fonts without their own code page; \ansicpg, \ansi, \mac, \pc and \pca change it.
    UINT m_documentCodePage = kCodePageAnsiLatin;
    int m_defaultFont = 0;
    std::map<int, FontDef> m_fonts;
    // -1 until the first \f of a font table, and while it is -1 name bytes and font words are
    // ignored.
    int m_fontBeingDefined = -1;
    bool m_fontNameDone = false;
    std::wstring m_fontName;
    std::string m_fontNameBytes;

    // One entry per ';' of the colour table; nullopt marks an entry with no colour words, read as
    // the automatic colour.
    std::vector<std::optional<COLORREF>> m_colors;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    bool m_colorGiven = false;

    bool m_ignorableNext = false; // \* seen: the next control word names a destination to skip
    int m_skip = 0;               // fallback characters still to skip after \uN
    wchar_t m_highSurrogate = 0;
    // Every buffered byte belongs to m_pendingCodePage; HandleByte flushes before the code page
    // changes.
    std::string m_pendingBytes;
    UINT m_pendingCodePage = 0;
    std::vector<RichTextRun> m_runs;
    CCodePageConverter m_converter;
};

const FontDef* CReader::FindFont(int index) const
{
    auto it = m_fonts.find(index);
    return it == m_fonts.end() ? nullptr : &it->second;
}

// Precedence: the font's \cpg, then the code page of its \fcharset, then the document code page,
// which also serves an unknown font number.
UINT CReader::CodePageOf(const FontDef* font) const
{
    if (font == nullptr) {
        return m_documentCodePage;
    }
    if (font->codePage != 0) {
        return font->codePage;
    }
    return font->hasCharSet ? CodePageFromCharset(font->charSet, m_documentCodePage) : m_documentCodePage;
}

UINT CReader::TextCodePage() const
{
    // A font of -1 stands for the \deff font.
    return CodePageOf(FindFont(m_state.font < 0 ? m_defaultFont : m_state.font));
}

RichCharFormat CReader::CurrentFormat() const
{
    RichCharFormat f;
    const FontDef* font = FindFont(m_state.font < 0 ? m_defaultFont : m_state.font);
    // A font number missing from the table falls back to the \deff font; if that is missing too,
    // the RichCharFormat defaults for face and character set stay.
    if (font == nullptr) {
        font = FindFont(m_defaultFont);
    }
    if (font != nullptr) {
        f.faceName = TruncateFaceName(font->name);
        f.charSet = font->charSet;
        f.pitchAndFamily = font->pitchAndFamily;
    }
    // Example: \fs22 gives 220 twips.
    f.height = m_state.halfPoints * 10;
    f.effects = 0;
    // Colour index 0, an index past the table, or an entry without colour words all give the
    // automatic colour.
    if (m_state.color > 0 && static_cast<size_t>(m_state.color) < m_colors.size() && m_colors[m_state.color]) {
        f.textColor = *m_colors[m_state.color];
    } else {
        f.effects |= CFE_AUTOCOLOR;
    }
    f.effects |=
        (m_state.bold ? CFE_BOLD : 0) | (m_state.italic ? CFE_ITALIC : 0) | (m_state.underline ? CFE_UNDERLINE : 0);
    return f;
}

// Handlers call this before changing any format state, so buffered bytes are decoded with the code
// page and format they were read under; text that matches the last run's format is merged into it.
void CReader::FlushText()
{
    if (m_pendingBytes.empty()) {
        return;
    }
    const std::wstring text = m_converter.Decode(m_pendingBytes, m_pendingCodePage);
    m_pendingBytes.clear();
    const RichCharFormat format = CurrentFormat();
    if (!m_runs.empty() && m_runs.back().format == format) {
        m_runs.back().text += text;
    } else {
        m_runs.push_back({text, format});
    }
}

void CReader::AppendChar(wchar_t c)
{
    // Flushing first keeps buffered bytes ahead of c in the text.
    FlushText();
    const RichCharFormat format = CurrentFormat();
    if (!m_runs.empty() && m_runs.back().format == format) {
        m_runs.back().text += c;
    } else {
        m_runs.push_back({std::wstring(1, c), format});
    }
}

UINT CReader::FontNameCodePage() const
{
    return CodePageOf(FindFont(m_fontBeingDefined));
}

void CReader::FinishFontName()
{
    // Runs once per font: a second ';' or a closing group after the name was finished changes
    // nothing.
    if (m_fontBeingDefined < 0 || m_fontNameDone) {
        return;
    }
    FontDef& font = m_fonts[m_fontBeingDefined];
    m_fontName += m_converter.Decode(m_fontNameBytes, FontNameCodePage());
    m_fontNameBytes.clear();
    const size_t first = m_fontName.find_first_not_of(L" \t");
    const size_t last = m_fontName.find_last_not_of(L" \t");
    // If first is found, last is found too, so last - first + 1 cannot underflow.
    font.name = first == std::wstring::npos ? std::wstring() : m_fontName.substr(first, last - first + 1);
    m_fontNameDone = true;
}

void CReader::FinishColor()
{
    // Example: "\red255\green0\blue0;" adds RGB(255, 0, 0); a bare ";" adds the automatic colour.
    m_colors.push_back(m_colorGiven ? std::optional<COLORREF>(RGB(m_red, m_green, m_blue)) : std::nullopt);
    m_red = m_green = m_blue = 0;
    m_colorGiven = false;
}

bool CReader::ConsumeSkip()
{
    // Each skipped unit is one byte, one escape, one symbol or one control word.
    if (m_skip > 0) {
        --m_skip;
        return true;
    }
    return false;
}

void CReader::OpenGroup()
{
    FlushText();
    m_skip = 0; // a group ends the fallback text of \uN
    // The current state is pushed unchanged, so the new group starts with the enclosing
    // destination and formatting.
    m_stack.push_back(m_state);
}

void CReader::CloseGroup()
{
    FlushText();
    m_skip = 0;
    // Also completes a font whose name has no trailing ';' before its group closes.
    if (m_state.dest == Dest::FontTable) {
        // Some writers leave out the ';' of the last font.
        FinishFontName();
    }
    // A '}' with no open group ends the read.
    if (m_stack.empty()) {
        m_done = true;
        return;
    }
    m_state = m_stack.back();
    m_stack.pop_back();
    // The first '{' pushed one state, so the stack empties only when that outermost group closes.
    if (m_stack.empty()) {
        m_done = true; // the document group closed: anything after it is not part of the document
    }
}

// escaped is true for bytes from \'hh or a \\, \{ or \} symbol; an escaped ';' is part of a name,
// not a separator.
void CReader::HandleByte(unsigned char b, bool escaped)
{
    switch (m_state.dest) {
    case Dest::Text:
        if (ConsumeSkip()) {
            return;
        }
        // A change of code page flushes the buffer, because Decode converts all pending bytes with
        // one code page.
        if (!m_pendingBytes.empty() && m_pendingCodePage != TextCodePage()) {
            FlushText();
        }
        m_pendingCodePage = TextCodePage();
        m_pendingBytes.push_back(static_cast<char>(b));
        break;
    case Dest::FontTable:
        if (ConsumeSkip()) {
            return;
        }
        if (b == ';' && !escaped) {
            FinishFontName();
        } else if (m_fontBeingDefined >= 0 && !m_fontNameDone) {
            m_fontNameBytes.push_back(static_cast<char>(b));
        }
        break;
    case Dest::ColorTable:
        // Only an unescaped ';' matters here; spaces and other bytes in the colour table are
        // ignored.
        if (b == ';' && !escaped) {
            FinishColor();
        }
        break;
    case Dest::Skip:
        break;
    }
}

void CReader::HandleUnicode(long param)
{
    long value = param < 0 ? param + 65536 : param;
    wchar_t c = 0;
    // A high surrogate produces no character yet.
    if (value >= 0xD800 && value <= 0xDBFF) {
        m_highSurrogate = static_cast<wchar_t>(value);
    } else if (value >= 0xDC00 && value <= 0xDFFF) {
        if (m_highSurrogate != 0) {
            // Example: 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a low
            // half without a high one becomes U+FFFD.
            c = static_cast<wchar_t>(0x10000 + ((m_highSurrogate - 0xD800) << 10) + (value - 0xDC00));
        } else {
            c = 0xFFFD;
        }
        m_highSurrogate = 0;
    } else if (value > 0 && value <= 0xFFFF) {
        c = static_cast<wchar_t>(value);
    }
    if (c != 0) {
        if (m_state.dest == Dest::Text) {
            AppendChar(c);
        } else if (m_state.dest == Dest::FontTable && m_fontBeingDefined >= 0 && !m_fontNameDone) {
            m_fontName += m_converter.Decode(m_fontNameBytes, FontNameCodePage());
            m_fontNameBytes.clear();
            m_fontName += c;
        }
    }
    // Set even when no character was produced, so the fallback after a lone high surrogate or an
    // ignored value is skipped too.
    m_skip = m_state.uc;
}

void CReader::HandleSymbol(char c)
{
    if (m_state.dest == Dest::Skip) {
        return;
    }
    // \* marks the next control word's destination as one that may be ignored.
    if (c == '*') {
        m_ignorableNext = true;
        return;
    }
    m_ignorableNext = false;
    switch (c) {
    case '\\':
    case '{':
    case '}':
        // These three become literal bytes in any destination, so a font name may contain them.
        HandleByte(static_cast<unsigned char>(c), true);
        return;
    default:
        break;
    }
    if (m_state.dest != Dest::Text || ConsumeSkip()) {
        return;
    }
    switch (c) {
    case '~':
        // Non-breaking space; \_ below gives the non-breaking hyphen.
        AppendChar(0x00A0);
        break;
    case '_':
        AppendChar(0x2011);
        break;
    // A backslash followed by a line break is a paragraph mark.
    case '\r':
    case '\n':
        AppendChar(L'\r');
        break;
    default: // \- optional hyphen, \| and \: index marks: nothing shown
        break;
    }
}

void CReader::HandleFontTableWord(std::string_view word, bool hasParam, long param)
{
    if (word == "f") {
        FinishFontName();
        // \f without a number means font 0; a font number defined again replaces its earlier
        // definition.
        m_fontBeingDefined = hasParam ? static_cast<int>(param) : 0;
        m_fonts[m_fontBeingDefined] = FontDef{};
        m_fontName.clear();
        m_fontNameBytes.clear();
        m_fontNameDone = false;
        return;
    }
    if (m_fontBeingDefined < 0) {
        return;
    }
    FontDef& font = m_fonts[m_fontBeingDefined];
    static const std::unordered_map<std::string_view, BYTE> families = {
        {"fnil", 0x00},    {"froman", 0x10}, {"fswiss", 0x20}, {"fmodern", 0x30},
        {"fscript", 0x40}, {"fdecor", 0x50}, {"ftech", 0x00},  {"fbidi", 0x00}};
    if (word == "fcharset" && hasParam) {
        // Clamped to a byte: \fcharset300 gives 255.
        font.charSet = static_cast<BYTE>(std::clamp(param, 0L, 255L));
        font.hasCharSet = true;
    } else if (word == "cpg" && hasParam && param > 0) {
        font.codePage = static_cast<UINT>(param);
    } else if (word == "fprq" && hasParam) {
        // \fprq sets the two pitch bits and a family word sets the high nibble; each keeps the
        // other part.
        font.pitchAndFamily = static_cast<BYTE>((font.pitchAndFamily & 0xF0) | (param & 0x03));
    } else if (auto it = families.find(word); it != families.end()) {
        font.pitchAndFamily = static_cast<BYTE>((font.pitchAndFamily & 0x0F) | it->second);
    }
}

void CReader::HandleTextWord(std::string_view word, bool hasParam, long param)
{
    if (auto it = kSpecialCharacters.find(word); it != kSpecialCharacters.end()) {
        AppendChar(it->second);
        return;
    }
    // \b and \b1 switch an effect on, \b0 switches it off.
    const bool on = !hasParam || param != 0;
    if (word == "plain") {
        FlushText();
        const int uc = m_state.uc;
        const Dest dest = m_state.dest;
        m_state = GroupState{};
        m_state.uc = uc;
        m_state.dest = dest;
    } else if (word == "f") {
        FlushText();
        // The font number is not checked here; CurrentFormat falls back when it is not in the
        // table.
        m_state.font = hasParam ? static_cast<int>(param) : 0;
    } else if (word == "fs") {
        FlushText();
        // \fs0, a negative or a missing parameter gives the default 24; large values are capped at
        // kMaxHalfPoints.
        m_state.halfPoints = (hasParam && param > 0) ? std::min(param, kMaxHalfPoints) : 24;
    } else if (word == "cf") {
        FlushText();
        m_state.color = hasParam ? static_cast<int>(param) : 0;
    } else if (word == "b") {
        FlushText();
        m_state.bold = on;
    } else if (word == "i") {
        FlushText();
        m_state.italic = on;
    } else if (word == "ulnone") {
        FlushText();
        m_state.underline = false;
    } else if (kUnderlineWords.count(word) != 0) {
        FlushText();
        m_state.underline = on;
    }
}

void CReader::HandleWord(std::string_view word, bool hasParam, long param)
{
    // Handled before the Skip check so binary data is stepped over inside skipped destinations
    // too; the count is capped at the remaining input, so m_pos never passes the end.
    if (word == "bin") {
        // Binary data: its bytes may look like braces or backslashes, so they are stepped over unread.
        FlushText();
        const size_t count = hasParam && param > 0 ? static_cast<size_t>(param) : 0;
        m_pos += std::min(count, m_in.size() - m_pos);
        m_ignorableNext = false;
        return;
    }
    if (m_state.dest == Dest::Skip) {
        return;
    }
    if (m_ignorableNext) {
        // No destination that may be ignored carries text this engine keeps.
        m_ignorableNext = false;
        FlushText();
        m_state.dest = Dest::Skip;
        return;
    }
    if (word == "u" && hasParam) {
        if (ConsumeSkip()) {
            return;
        }
        HandleUnicode(param);
        return;
    }
    if (ConsumeSkip()) {
        return;
    }
    if (word == "uc") {
        m_state.uc = hasParam ? static_cast<int>(std::clamp(param, 0L, 16L)) : 1;
    } else if (word == "ansicpg" && hasParam && param > 0) {
        m_documentCodePage = static_cast<UINT>(param);
    } else if (word == "ansi") {
        m_documentCodePage = 1252;
    } else if (word == "mac") {
        m_documentCodePage = 10000;
    } else if (word == "pc") {
        m_documentCodePage = 437;
    } else if (word == "pca") {
        m_documentCodePage = 850;
    } else if (word == "deff" && hasParam) {
        m_defaultFont = static_cast<int>(param);
    } else if (word == "fonttbl") {
        FlushText();
        m_state.dest = Dest::FontTable;
        // No font is being defined until the table's first \f.
        m_fontBeingDefined = -1;
    } else if (word == "colortbl") {
        FlushText();
        m_state.dest = Dest::ColorTable;
        // A second colour table replaces the first.
        m_colors.clear();
        m_red = m_green = m_blue = 0;
        m_colorGiven = false;
    } else if (kSkippedDestinations.count(word) != 0) {
        FlushText();
        m_state.dest = Dest::Skip;
    } else if (m_state.dest == Dest::FontTable) {
        HandleFontTableWord(word, hasParam, param);
    } else if (m_state.dest == Dest::ColorTable) {
        // Clamped to a byte: \red300 gives 255 and a missing parameter gives 0.
        const int value = static_cast<int>(std::clamp(param, 0L, 255L));
        if (word == "red") {
            m_red = value;
            m_colorGiven = true;
        } else if (word == "green") {
            m_green = value;
            m_colorGiven = true;
        } else if (word == "blue") {
            m_blue = value;
            m_colorGiven = true;
        }
    } else if (m_state.dest == Dest::Text) {
        HandleTextWord(word, hasParam, param);
    }
}

void CReader::ControlWord()
{
    ++m_pos; // the backslash
    if (m_pos >= m_in.size()) {
        return;
    }
    const char c = m_in[m_pos];
    // A word is a run of letters; a '-' counts as a sign only when a digit follows it.
    if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
        const size_t start = m_pos;
        while (m_pos < m_in.size() && std::isalpha(static_cast<unsigned char>(m_in[m_pos])) != 0) {
            ++m_pos;
        }
        const std::string_view word = m_in.substr(start, m_pos - start);
        bool negative = false;
        bool hasParam = false;
        long long value = 0;
        if (m_pos < m_in.size() && m_in[m_pos] == '-' && m_pos + 1 < m_in.size() &&
            std::isdigit(static_cast<unsigned char>(m_in[m_pos + 1])) != 0) {
            negative = true;
            ++m_pos;
        }
        while (m_pos < m_in.size() && std::isdigit(static_cast<unsigned char>(m_in[m_pos])) != 0) {
            hasParam = true;
            // Digits past 10^10 are still consumed but no longer added, and the clamp below then
            // caps the value at the LONG range: \fs99999999999 reaches HandleWord as 2147483647.
            if (value < 10000000000LL) {
                value = value * 10 + (m_in[m_pos] - '0');
            }
            ++m_pos;
        }
        // Only one space is consumed; any other delimiter is read as content or as the next token.
        if (m_pos < m_in.size() && m_in[m_pos] == ' ') {
            ++m_pos; // the delimiter belongs to the control word
        }
        value = std::clamp(negative ? -value : value, -2147483648LL, 2147483647LL);
        HandleWord(word, hasParam, static_cast<long>(value));
        return;
    }
    if (c == '\'') {
        ++m_pos;
        // Two hex digits; an escape cut short by the end of the data or a stray character is dropped whole.
        int value = 0;
        int digits = 0;
        while (digits < 2 && m_pos < m_in.size() && std::isxdigit(static_cast<unsigned char>(m_in[m_pos])) != 0) {
            const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(m_in[m_pos])));
            value = value * 16 + (h <= '9' ? h - '0' : h - 'a' + 10);
            ++digits;
            ++m_pos;
        }
        // A hex escape is not a control word, so it cancels a pending \*.
        m_ignorableNext = false;
        if (digits == 2 && m_state.dest != Dest::Skip) {
            HandleByte(static_cast<unsigned char>(value), true);
        }
        return;
    }
    // A control symbol takes exactly the one character after the backslash.
    ++m_pos;
    HandleSymbol(c);
}

std::vector<RichTextRun> CReader::Read()
{
    // Reading stops at the end of the input or once the outermost group closes.
    while (m_pos < m_in.size() && !m_done) {
        const char c = m_in[m_pos];
        switch (c) {
        case '{':
            ++m_pos;
            OpenGroup();
            break;
        case '}':
            ++m_pos;
            CloseGroup();
            break;
        case '\\':
            ControlWord();
            break;
        // Raw line breaks and NUL in the input are not content; only words like \par make
        // paragraph marks.
        case '\r':
        case '\n':
        case '\0':
            ++m_pos;
            break;
        default:
            ++m_pos;
            // Plain content after \* cancels it.
            m_ignorableNext = false;
            HandleByte(static_cast<unsigned char>(c), false);
            break;
        }
    }
    FlushText();
    // The document's last paragraph mark is the one every document has; it is not part of the text.
    if (!m_runs.empty() && !m_runs.back().text.empty() && m_runs.back().text.back() == L'\r') {
        m_runs.back().text.pop_back();
        if (m_runs.back().text.empty()) {
            m_runs.pop_back();
        }
    }
    return std::move(m_runs);
}

} // namespace

bool ReadRtf(std::string_view rtf, std::vector<RichTextRun>& runs)
{
    runs.clear();
    const size_t start = rtf.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) {
        return false;
    }
    const std::string_view body = rtf.substr(start);
    if (body.substr(0, 5) != "{\\rtf" && body.substr(0, 6) != "{\\urtf") {
        return false;
    }
    CReader reader(body);
    runs = reader.Read();
    return true;
}

} // namespace richtext
