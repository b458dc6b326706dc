// The file types the program reads and writes, by file-type number. Numbers 0 to 5 are also the values of the
// save-type settings.
#pragma once

struct FileTypeConstant {
    const wchar_t* extension; // lower case, with the dot
    const wchar_t* mimeType;  // empty when the image encoders do not write the type
    const wchar_t* formatTag; // upper case
};

inline constexpr int FileTypeCount = 8;

inline constexpr FileTypeConstant FileTypeConstants[FileTypeCount] = {
    {L".jpg", L"image/jpeg", L"JPG"}, {L".bmp", L"image/bmp", L"BMP"}, {L".png", L"image/png", L"PNG"},
    {L".pdf", L"", L"PDF"},           {L".slw", L"", L"SLW"},          {L".iwb", L"", L"CFF"},
    {L".kwf", L"", L"KWF"},           {L".kwf2", L"", L"KWF2"},
};
