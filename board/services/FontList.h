// The face list of the text tool: every TrueType face once, ordered by face name.
#pragma once

#include "platform/base/CString.h"
#include "platform/gdi/Gdi.h"

#include <map>

// Plain character-code order of the face names, case-sensitive, in UTF-16 code units as the names were kept on
// the system the list order comes from.
struct FaceNameLess {
    bool operator()(const CString& a, const CString& b) const;
};

typedef std::map<CString, LOGFONTW, FaceNameLess> CFontFaceMap;

// EnumFontFamiliesExW callback; lParam is the CFontFaceMap to fill. Takes TrueType faces only and leaves out the
// vertical variants (names beginning with "@"); the first LOGFONTW reported for a name stays. Always TRUE.
int EnumFontFamExProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType, LPARAM lParam);
