/*
 * Turns the built-in English table into a language file. EncodeValue makes each text a single-line
 * value. WriteBuiltInLanguageFile builds the whole [SYSTEM] and [MESSAGE] content in memory,
 * writes it to CAtomicFile's temporary path and then commits. Nothing reaches the disk unless
 * every text encodes.
 */
#include "board/services/LanguageFileWriter.h"

#include "board/services/BuiltInTexts.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/StrConv.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace {

// Fills out with the file form of text and returns false when the text cannot be expressed. For
// example a, CR, LF, b becomes a, backslash, n, b.
bool EncodeValue(const std::wstring& text, std::wstring& out)
{
    // A literal backslash-n would read back as a line feed.
    if (text.find(L"\\n") != std::wstring::npos)
        return false;
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r') {
            // A CR LF pair is consumed as one break, so it yields one escape, not two.
            if (i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
            out += L"\\n";
        } else if (c == L'\n') {
            out += L"\\n";
        } else if (c == L'\0') {
            return false;
        } else {
            out += c;
        }
    }
    const auto isBlank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    // A value such as 'x', with the same quote at both ends, gets one more pair of double quotes,
    // as does one with a blank at either end; an empty value stays bare.
    const bool quoted = out.size() >= 2 && out.front() == out.back() && (out.front() == L'"' || out.front() == L'\'');
    if (!out.empty() && (isBlank(out.front()) || isBlank(out.back()) || quoted))
        out = L'"' + out + L'"';
    return true;
}

} // namespace

bool WriteBuiltInLanguageFile(const std::filesystem::path& target)
{
    std::wstring content = L"[SYSTEM]\r\n"
                           L"Language=English\r\n"
                           L"font=Microsoft Sans Serif\r\n"
                           L"size=14\r\n"
                           L"charset=0\r\n"
                           L"RTL=FALSE\r\n"
                           L"[MESSAGE]\r\n";
    std::wstring value;
    for (const BuiltInText& t : BuiltInTexts()) {
        if (!EncodeValue(t.text, value))
            return false;
        content += std::to_wstring(t.id) + L"=" + value + L"\r\n";
    }
    try {
        CAtomicFile file(target);
        {
            std::ofstream out(file.TempPath(), std::ios::binary | std::ios::trunc);
            const std::string bytes = "\xFF\xFE" + WideToUtf16LEBytes(content);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // Closing before the check lets a failure during the final flush show in the stream
            // state.
            out.close();
            if (!out)
                return false;
        }
        return file.Commit();
    } catch (const std::exception&) {
        return false;
    }
}
