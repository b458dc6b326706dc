#include "board/services/FileDialogFilter.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Filter texts: 197 Bitmap, 199 JPEG, 201 PNG, 203 PDF, 388 native, 402 AVI, 518 KWF/KWF2, 520 iwb, 570 KWF2.
constexpr TextId kBitmap = 197, kJpeg = 199, kPng = 201, kPdf = 203, kNative = 388, kAvi = 402, kKwfBoth = 518,
                 kIwb = 520, kKwf2 = 570;

// Each entry is text "@" pattern "@", the list ends with one more "@", and every "@" becomes NUL at the end, as
// the list format needs. An entry is written only when it fits whole with the closing "@" and the terminator, so
// the buffer is never overrun and the list always ends properly.
void WriteFilter(const CMgrLanguage& language, wchar_t* buffer, const std::vector<TextId>& ids)
{
    std::wstring list;
    for (TextId id : ids) {
        CString text;
        language.Lookup(id, text);
        const std::wstring entry = text.Str() + L"@" + FilterPatternOf(text).Str() + L"@";
        if (list.size() + entry.size() + 2 > static_cast<size_t>(kFileDialogFilterChars))
            break;
        list += entry;
    }
    list += L"@";
    std::replace(list.begin(), list.end(), L'@', L'\0');
    std::fill(buffer, buffer + kFileDialogFilterChars, L'\0');
    std::copy(list.begin(), list.end(), buffer);
}

} // namespace

CString FilterPatternOf(const CString& text)
{
    const int open = text.Find(L'(');
    const int count = text.GetLength() - open - 2;
    if (count <= 0)
        return CString();
    return text.Mid(open + 1, count);
}

void BuildFileDialogFilter(const CMgrLanguage& language, wchar_t* buffer, BOOL openWithVideo, BOOL saveList,
                           BOOL saveNative, BOOL saveKwf2)
{
    if (!buffer)
        return;
    std::vector<TextId> ids;
    if (!saveList) {
        ids = {kNative, kIwb, kKwfBoth};
        if (openWithVideo)
            ids.push_back(kAvi);
    } else if (!saveKwf2) {
        ids = {kJpeg, kBitmap, kPng, kPdf};
        if (saveNative) {
            ids.push_back(kNative);
            ids.push_back(kIwb);
        }
    } else {
        if (saveNative)
            ids.push_back(kNative);
        ids.push_back(kPdf);
        if (saveNative)
            ids.push_back(kIwb);
        ids.push_back(kKwf2);
    }
    WriteFilter(language, buffer, ids);
}

void BuildImageFileFilter(const CMgrLanguage& language, wchar_t* buffer)
{
    if (!buffer)
        return;
    WriteFilter(language, buffer, {kJpeg, kBitmap, kPng});
}
