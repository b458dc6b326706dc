#include "board/services/MgrLanguage.h"

#include "board/services/BuiltInTexts.h"
#include "platform/base/SafePath.h"
#include "platform/base/StrConv.h"
#include "platform/system/Ini.h"

#include <cwchar>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Every value is read through a buffer of this many characters, so a text keeps at most 999 of them.
constexpr DWORD kValueChars = 1000;
// Passed as the default of each [MESSAGE] key: getting it back means the key is absent.
constexpr const wchar_t* kAbsentSentinel = L"jDse*^3:{";

bool IsKnownCharset(int charset)
{
    return charset == 0 || charset == 128 || charset == 129 || charset == 134;
}

CString ReadValue(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, const CString& fileName)
{
    wchar_t buffer[kValueChars];
    GetPrivateProfileStringW(section, key, defaultValue, buffer, kValueChars, fileName);
    return CString(buffer);
}

} // namespace

BOOL CLanguageFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                               BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                               BYTE quality, BYTE pitchAndFamily, LPCWSTR faceName)
{
    DeleteObject();
    HFONT font = ::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                               outPrecision, clipPrecision, quality, pitchAndFamily, faceName);
    if (!font)
        return FALSE;
    m_font = font;
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (faceName)
        std::wcsncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    m_logFont = lf;
    return TRUE;
}

BOOL CLanguageFont::DeleteObject()
{
    if (!m_font)
        return FALSE;
    ::DeleteObject(m_font);
    m_font = nullptr;
    m_logFont = LOGFONTW{};
    return TRUE;
}

BOOL CLanguageFont::GetLogFont(LOGFONTW* logFont) const
{
    if (!m_font || !logFont)
        return FALSE;
    *logFont = m_logFont;
    return TRUE;
}

CMgrLanguage::~CMgrLanguage()
{
    UiFont.DeleteObject();
    Texts.clear();
}

BOOL CMgrLanguage::LoadModuleFolder(CString& folder)
{
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty() || !program.has_parent_path())
        return FALSE;
    std::wstring dir = PathToWide(program.parent_path());
    if (dir.empty() || dir.back() != L'/')
        dir += L'/';
    folder = CString(dir);
    return TRUE;
}

BOOL CMgrLanguage::LoadLanguageFile(LPCWSTR code)
{
    if (!LoadModuleFolder(ModuleFolder))
        return FALSE;
    // The code comes from the settings: it names a file inside the languages folder and nothing else.
    const CString name = CString(L"language") + (code ? code : L"") + L".ini";
    if (name.Find(L'/') >= 0 || name.Find(L'\\') >= 0 || !IsSafeRelativeName(name.Str()))
        return FALSE;
    return LoadLanguageFileFromPath(ModuleFolder + L"languages/" + name);
}

BOOL CMgrLanguage::LoadLanguageFileFromPath(const CString& fileName)
{
    std::error_code ec;
    if (!std::filesystem::exists(WideToPath(fileName.Str()), ec) || ec)
        return FALSE;

    LanguageName = ReadValue(L"SYSTEM", L"Language", L"English", fileName);
    FaceName = ReadValue(L"SYSTEM", L"font", L"MS Sans Serif", fileName);
    FontSize = static_cast<int>(GetPrivateProfileIntW(L"SYSTEM", L"size", 8, fileName)) + FontSizeAdjustment;
    Charset = static_cast<int>(GetPrivateProfileIntW(L"SYSTEM", L"charset", 0, fileName));
    if (!IsKnownCharset(Charset))
        Charset = 0;
    // Only the exact upper-case word turns the direction around.
    RightToLeft = ReadValue(L"SYSTEM", L"RTL", L"FALSE", fileName) == L"TRUE";

    std::map<TextId, CString> fileTexts;
    for (TextId id = 0; id < kTextIdCount; ++id) {
        CString text = ReadValue(L"MESSAGE", std::to_wstring(id).c_str(), kAbsentSentinel, fileName);
        if (text == kAbsentSentinel)
            continue;
        // Backslash-n is the only escape: a file line cannot hold a line feed.
        text.Replace(L"\\n", L"\n");
        fileTexts[id] = text;
    }
    if (fileTexts.empty())
        return FALSE;
    // A file that lacks some ids (a translation older than the program) must not leave captions and messages
    // blank: those ids keep their built-in English text.
    for (const BuiltInText& t : BuiltInTexts())
        Texts[t.id] = t.text;
    for (auto& [id, text] : fileTexts)
        Texts[id] = std::move(text);
    CreateUiFont();
    return TRUE;
}

BOOL CMgrLanguage::LoadDefaultTexts()
{
    LanguageName = L"English";
    RightToLeft = false;
    FaceName = L"Microsoft Sans Serif";
    FontSize = 14;
    Charset = 0;
    for (const BuiltInText& t : BuiltInTexts())
        Texts[t.id] = t.text;
    CreateUiFont();
    return TRUE;
}

BOOL CMgrLanguage::Lookup(TextId id, CString& text) const
{
    if (Texts.empty())
        return FALSE;
    text.Empty();
    const auto it = Texts.find(id);
    if (it == Texts.end())
        return FALSE;
    text = it->second;
    return TRUE;
}

void CMgrLanguage::CreateUiFont()
{
    // Made once by whichever loader succeeds; a second load replaces it rather than leaking it.
    UiFont.CreateFont(FontSize, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, static_cast<BYTE>(Charset), OUT_TT_ONLY_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS | DEFAULT_PITCH, FaceName);
}

CString GetLangText(const CMgrLanguage& language, TextId id)
{
    CString text;
    language.Lookup(id, text);
    return text;
}

CString FillTextPlaceholder(const CString& text, const CString& value)
{
    CString filled = text;
    filled.Replace(L"%s", value);
    return filled;
}
