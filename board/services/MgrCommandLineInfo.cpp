#include "board/services/MgrCommandLineInfo.h"

#include <climits>
#include <cwchar>
#include <exception>

void CMgrCommandLineInfo::ParseParam(const wchar_t* param, BOOL flag, BOOL last)
{
    CCommandLineInfo::ParseParam(param, flag, last);
    if (!flag || !param)
        return;
    try {
        CString upper(param);
        upper.MakeUpper();
        if (upper.Find(L"DEBUGMSG:") == 0) {
            // Decimal with optional leading space and sign, up to the first other character; no digits give 0.
            const long long n = std::wcstoll(upper.GetString() + 9, nullptr, 10);
            DebugMessageId = static_cast<int>(n > INT_MAX ? INT_MAX : (n < INT_MIN ? INT_MIN : n));
        }
        if (upper.CompareNoCase(L"DEBUGUI") == 0)
            DebugMessageId = -1;
    } catch (const std::exception&) {
        // A bad argument ends the handling of that argument only.
    }
}

CString CMgrCommandLineInfo::GetLongFileName() const
{
    return m_strFileName;
}
