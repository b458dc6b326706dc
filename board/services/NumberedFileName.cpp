#include "board/services/NumberedFileName.h"

#include "platform/base/StrConv.h"
#include "platform/system/CaseFold.h"

#include <climits>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace {

// The number at the start of `rest`, read as a decimal integer would be (blanks and one sign before the digits);
// -1 when there are no digits, the number is negative or too large for an int.
long long LeadingNumber(std::wstring_view rest)
{
    size_t i = 0;
    while (i < rest.size() && (rest[i] == L' ' || rest[i] == L'\t'))
        ++i;
    bool negative = false;
    if (i < rest.size() && (rest[i] == L'+' || rest[i] == L'-'))
        negative = rest[i++] == L'-';
    const size_t digitsStart = i;
    long long n = 0;
    for (; i < rest.size() && rest[i] >= L'0' && rest[i] <= L'9'; ++i) {
        n = n * 10 + (rest[i] - L'0');
        if (n > INT_MAX)
            return -1;
    }
    if (i == digitsStart || (negative && n != 0))
        return -1;
    return n;
}

} // namespace

void MakeNumberedFileName(CString& number, const CString& folder, const CString& prefix, const CString& extension)
{
    std::set<long long> used;
    // Folder paths may carry the separators of the stored settings.
    std::wstring dir = folder.Str();
    for (wchar_t& c : dir) {
        if (c == L'\\')
            c = L'/';
    }
    std::error_code ec;
    std::filesystem::directory_iterator it(WideToPath(dir), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (it->is_directory(typeEc))
            continue;
        const std::wstring name = PathToWide(it->path().filename());
        const std::wstring_view pre = prefix.Str(), ext = extension.Str();
        if (name.size() < pre.size() + ext.size() || !platform::StartsWithNoCase(name, pre) ||
            !platform::EndsWithNoCase(name, ext))
            continue;
        const long long n =
            LeadingNumber(std::wstring_view(name).substr(pre.size(), name.size() - pre.size() - ext.size()));
        if (n >= 0)
            used.insert(n);
    }
    long long n = 1;
    while (used.count(n))
        ++n;
    number.Format(L"%04lld", n);
}
