// Font families, fonts and string layout formats. Faces come from fontconfig; a face that is not installed is
// reported as missing by its family, while a font made from it still draws with the closest installed face.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiplusEnums.h"

#include <string>

typedef WORD LANGID;

namespace Gdiplus {

class Graphics;
class FontCollection;

class FontFamily {
  public:
    FontFamily();
    explicit FontFamily(const WCHAR* name, const FontCollection* collection = nullptr);
    FontFamily(const FontFamily&) = default;
    FontFamily& operator=(const FontFamily&) = default;
    FontFamily* Clone() const { return new FontFamily(*this); }

    // The installed faces standing in for the system's generic families.
    static const FontFamily* GenericSansSerif();
    static const FontFamily* GenericSerif();
    static const FontFamily* GenericMonospace();

    Status GetFamilyName(WCHAR name[LF_FACESIZE], LANGID language = 0) const;
    BOOL IsAvailable() const { return m_available; }
    BOOL IsStyleAvailable(INT style) const { return m_available; }
    // Design metrics in font units.
    WORD GetEmHeight(INT style) const;
    WORD GetCellAscent(INT style) const;
    WORD GetCellDescent(INT style) const;
    WORD GetLineSpacing(INT style) const;
    Status GetLastStatus() const
    {
        const Status s = m_lastStatus;
        m_lastStatus = Ok;
        return s;
    }

    const std::wstring& Name() const { return m_name; }

  private:
    std::wstring m_name;
    bool m_available = false;
    mutable Status m_lastStatus = Ok;
};

class Font {
  public:
    Font(const FontFamily* family, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
    Font(const WCHAR* familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint,
         const FontCollection* collection = nullptr);
    // From a logical font: the height in pixels of the DC's resolution.
    Font(HDC hdc, const LOGFONTW* logfont);
    Font(HDC hdc, HFONT hfont);
    explicit Font(HDC hdc);
    Font(const Font&) = default;
    Font& operator=(const Font&) = delete;
    Font* Clone() const { return new Font(*this); }

    Status GetFamily(FontFamily* family) const;
    REAL GetSize() const { return m_size; }
    INT GetStyle() const { return m_style; }
    Unit GetUnit() const { return m_unit; }
    // Line spacing in the graphics' unit (pixels), or at a resolution.
    REAL GetHeight(const Graphics* graphics) const;
    REAL GetHeight(REAL dpi) const;
    Status GetLogFontW(const Graphics* g, LOGFONTW* logfont) const;
    BOOL IsAvailable() const { return m_lastStatus == Ok || m_lastStatus == FontFamilyNotFound; }
    Status GetLastStatus() const
    {
        const Status s = m_lastStatus;
        m_lastStatus = Ok;
        return s;
    }

    // The em size in device pixels at a resolution.
    REAL EmPixels(REAL dpi) const;
    const std::wstring& FaceName() const { return m_face; }

  private:
    void InitFromLogFont(HDC hdc, const LOGFONTW& lf);
    std::wstring m_face;
    REAL m_size = 0;
    INT m_style = FontStyleRegular;
    Unit m_unit = UnitPoint;
    mutable Status m_lastStatus = Ok;
};

class StringFormat {
  public:
    explicit StringFormat(INT formatFlags = 0, LANGID language = 0) : m_flags(formatFlags) {}
    StringFormat(const StringFormat&) = default;
    StringFormat& operator=(const StringFormat&) = default;
    StringFormat* Clone() const { return new StringFormat(*this); }

    static const StringFormat* GenericDefault();
    static const StringFormat* GenericTypographic();

    Status SetAlignment(StringAlignment align)
    {
        m_align = align;
        return Ok;
    }
    StringAlignment GetAlignment() const { return m_align; }
    Status SetLineAlignment(StringAlignment align)
    {
        m_lineAlign = align;
        return Ok;
    }
    StringAlignment GetLineAlignment() const { return m_lineAlign; }
    Status SetFormatFlags(INT flags)
    {
        m_flags = flags;
        return Ok;
    }
    INT GetFormatFlags() const { return m_flags; }
    Status SetTrimming(StringTrimming trimming)
    {
        m_trimming = trimming;
        return Ok;
    }
    StringTrimming GetTrimming() const { return m_trimming; }
    Status SetHotkeyPrefix(HotkeyPrefix prefix)
    {
        m_hotkey = prefix;
        return Ok;
    }
    HotkeyPrefix GetHotkeyPrefix() const { return m_hotkey; }
    Status GetLastStatus() const { return Ok; }

    // Typographic formats lay text out without the small margin the default format adds on each side.
    bool Typographic() const { return m_typographic; }

  private:
    INT m_flags;
    StringAlignment m_align = StringAlignmentNear;
    StringAlignment m_lineAlign = StringAlignmentNear;
    StringTrimming m_trimming = StringTrimmingCharacter;
    HotkeyPrefix m_hotkey = HotkeyPrefixNone;
    bool m_typographic = false;
};

} // namespace Gdiplus
