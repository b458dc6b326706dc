// Enumerations, pixel formats and plain records of the 2D drawing interface, with the documented values.
#pragma once

#include "platform/base/GdiplusTypes.h"
#include "platform/gdi/Guid.h"

// Pixel formats and the default flatness are plain constants outside the namespace, as the system's headers
// define them, so code names them without qualification.
inline constexpr INT PixelFormatIndexed = 0x00010000;
inline constexpr INT PixelFormatGDI = 0x00020000;
// IsAlphaPixelFormat tests this bit: 0x0026200A (32bppARGB) and 0x000E200B (32bppPARGB) have it,
// 0x00022009 (32bppRGB) does not.
inline constexpr INT PixelFormatAlpha = 0x00040000;
inline constexpr INT PixelFormatPAlpha = 0x00080000;
inline constexpr INT PixelFormatExtended = 0x00100000;
inline constexpr INT PixelFormatCanonical = 0x00200000;
inline constexpr INT PixelFormatUndefined = 0;
// Same value as PixelFormatUndefined, so the two cannot be told apart.
inline constexpr INT PixelFormatDontCare = 0;
// Bits 8 to 15 of each format give its bits per pixel, which GetPixelFormatSize reads.
inline constexpr INT PixelFormat1bppIndexed = 0x00030101;
inline constexpr INT PixelFormat4bppIndexed = 0x00030402;
inline constexpr INT PixelFormat8bppIndexed = 0x00030803;
inline constexpr INT PixelFormat16bppRGB555 = 0x00021005;
inline constexpr INT PixelFormat16bppRGB565 = 0x00021006;
inline constexpr INT PixelFormat24bppRGB = 0x00021808;
inline constexpr INT PixelFormat32bppRGB = 0x00022009;
inline constexpr INT PixelFormat32bppARGB = 0x0026200A;
inline constexpr INT PixelFormat32bppPARGB = 0x000E200B;
inline constexpr INT PixelFormat48bppRGB = 0x0010300C;
inline constexpr INT PixelFormat64bppARGB = 0x0034400D;
inline constexpr INT PixelFormat64bppPARGB = 0x001A400E;

inline constexpr float FlatnessDefault = 1.0f / 4.0f;

namespace Gdiplus {

enum Unit {
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
    UnitPoint = 3,
    UnitInch = 4,
    UnitDocument = 5,
    UnitMillimeter = 6,
};

enum SmoothingMode {
    SmoothingModeInvalid = -1,
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
    // An alias: 8x4 and plain antialiasing share the value 4.
    SmoothingModeAntiAlias8x4 = SmoothingModeAntiAlias,
    SmoothingModeAntiAlias8x8 = 5,
};

enum CompositingMode { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };

enum CompositingQuality {
    CompositingQualityInvalid = -1,
    CompositingQualityDefault = 0,
    CompositingQualityHighSpeed = 1,
    CompositingQualityHighQuality = 2,
    CompositingQualityGammaCorrected = 3,
    CompositingQualityAssumeLinear = 4,
};

enum InterpolationMode {
    InterpolationModeInvalid = -1,
    InterpolationModeDefault = 0,
    InterpolationModeLowQuality = 1,
    InterpolationModeHighQuality = 2,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7,
};

enum PixelOffsetMode {
    PixelOffsetModeInvalid = -1,
    PixelOffsetModeDefault = 0,
    PixelOffsetModeHighSpeed = 1,
    PixelOffsetModeHighQuality = 2,
    PixelOffsetModeNone = 3,
    PixelOffsetModeHalf = 4,
};

enum TextRenderingHint {
    TextRenderingHintSystemDefault = 0,
    TextRenderingHintSingleBitPerPixelGridFit = 1,
    TextRenderingHintSingleBitPerPixel = 2,
    TextRenderingHintAntiAliasGridFit = 3,
    TextRenderingHintAntiAlias = 4,
    TextRenderingHintClearTypeGridFit = 5,
};

enum LineCap {
    LineCapFlat = 0,
    LineCapSquare = 1,
    LineCapRound = 2,
    LineCapTriangle = 3,
    LineCapNoAnchor = 0x10,
    LineCapSquareAnchor = 0x11,
    LineCapRoundAnchor = 0x12,
    LineCapDiamondAnchor = 0x13,
    LineCapArrowAnchor = 0x14,
    LineCapCustom = 0xff,
};

enum DashCap { DashCapFlat = 0, DashCapRound = 2, DashCapTriangle = 3 };

enum LineJoin { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };

enum DashStyle {
    DashStyleSolid = 0,
    DashStyleDash = 1,
    DashStyleDot = 2,
    DashStyleDashDot = 3,
    DashStyleDashDotDot = 4,
    DashStyleCustom = 5,
};

enum PenAlignment { PenAlignmentCenter = 0, PenAlignmentInset = 1 };

enum PenType {
    PenTypeSolidColor = 0,
    PenTypeHatchFill = 1,
    PenTypeTextureFill = 2,
    PenTypePathGradient = 3,
    PenTypeLinearGradient = 4,
    PenTypeUnknown = -1,
};

enum BrushType {
    BrushTypeSolidColor = 0,
    BrushTypeHatchFill = 1,
    BrushTypeTextureFill = 2,
    BrushTypePathGradient = 3,
    BrushTypeLinearGradient = 4,
};

enum HatchStyle {
    HatchStyleHorizontal = 0,
    HatchStyleVertical = 1,
    HatchStyleForwardDiagonal = 2,
    HatchStyleBackwardDiagonal = 3,
    HatchStyleCross = 4,
    HatchStyleDiagonalCross = 5,
    // LargeGrid is another name for Cross. Min and Max bound the valid styles, and HatchBrush
    // checks its style against them.
    HatchStyleLargeGrid = HatchStyleCross,
    HatchStyleMin = HatchStyleHorizontal,
    HatchStyleMax = HatchStyleDiagonalCross,
};

enum WrapMode {
    WrapModeTile = 0,
    WrapModeTileFlipX = 1,
    WrapModeTileFlipY = 2,
    WrapModeTileFlipXY = 3,
    WrapModeClamp = 4,
};

enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };

enum CombineMode {
    CombineModeReplace = 0,
    CombineModeIntersect = 1,
    CombineModeUnion = 2,
    CombineModeXor = 3,
    CombineModeExclude = 4,
    CombineModeComplement = 5,
};

enum PathPointType {
    PathPointTypeStart = 0,
    PathPointTypeLine = 1,
    PathPointTypeBezier = 3,
    // The low three bits hold the point's kind and the higher bits are flags, so a type byte of
    // 0x81 masks to 1, a line point, with the close-subpath flag 0x80 set.
    PathPointTypePathTypeMask = 0x07,
    PathPointTypeDashMode = 0x10,
    PathPointTypePathMarker = 0x20,
    PathPointTypeCloseSubpath = 0x80,
    // Same value as PathPointTypeBezier.
    PathPointTypeBezier3 = 3,
};

enum FontStyle {
    // Styles are bits that combine by OR: BoldItalic is Bold | Italic, and Underline and Strikeout
    // add 4 and 8.
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleBoldItalic = 3,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};

enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };

enum StringFormatFlags {
    StringFormatFlagsDirectionRightToLeft = 0x00000001,
    StringFormatFlagsDirectionVertical = 0x00000002,
    StringFormatFlagsNoFitBlackBox = 0x00000004,
    StringFormatFlagsDisplayFormatControl = 0x00000020,
    StringFormatFlagsNoFontFallback = 0x00000400,
    StringFormatFlagsMeasureTrailingSpaces = 0x00000800,
    StringFormatFlagsNoWrap = 0x00001000,
    StringFormatFlagsLineLimit = 0x00002000,
    StringFormatFlagsNoClip = 0x00004000,
};

enum StringTrimming {
    StringTrimmingNone = 0,
    StringTrimmingCharacter = 1,
    StringTrimmingWord = 2,
    StringTrimmingEllipsisCharacter = 3,
    StringTrimmingEllipsisWord = 4,
    StringTrimmingEllipsisPath = 5,
};

namespace Text {
// Declared in a nested namespace and pulled into Gdiplus by the using lines, so
// Gdiplus::HotkeyPrefixShow and Gdiplus::Text::HotkeyPrefixShow name the same value.
enum HotkeyPrefix { HotkeyPrefixNone = 0, HotkeyPrefixShow = 1, HotkeyPrefixHide = 2 };
}
using Text::HotkeyPrefix;
using Text::HotkeyPrefixHide;
using Text::HotkeyPrefixNone;
using Text::HotkeyPrefixShow;

enum ImageType { ImageTypeUnknown = 0, ImageTypeBitmap = 1, ImageTypeMetafile = 2 };

// Lock modes are bits; read and write together give 0x0003.
enum ImageLockMode { ImageLockModeRead = 0x0001, ImageLockModeWrite = 0x0002, ImageLockModeUserInputBuf = 0x0004 };

// PixelFormat is plain INT, so the unqualified constants above pass straight in.
typedef INT PixelFormat;
inline constexpr UINT GetPixelFormatSize(PixelFormat format)
{
    // For 0x0026200A, shifting by 8 gives 0x26200, and masking with 0xff leaves 0x20, that is, 32
    // bits.
    return (format >> 8) & 0xff;
}
inline constexpr BOOL IsAlphaPixelFormat(PixelFormat format)
{
    return (format & PixelFormatAlpha) != 0;
}

// Every field starts at zero or null, so a default-constructed record has no size, no format and
// no pixels.
struct BitmapData {
    UINT Width = 0;
    UINT Height = 0;
    INT Stride = 0;
    ::Gdiplus::PixelFormat PixelFormat = 0;
    void* Scan0 = nullptr;
    UINT_PTR Reserved = 0;
};

// One entry of the image encoder list; the strings live in the same buffer as the entries.
struct ImageCodecInfo {
    CLSID Clsid;
    GUID FormatID;
    const WCHAR* CodecName;
    const WCHAR* DllName;
    const WCHAR* FormatDescription;
    const WCHAR* FilenameExtension;
    const WCHAR* MimeType;
    DWORD Flags;
    DWORD Version;
    DWORD SigCount;
    DWORD SigSize;
    const BYTE* SigPattern;
    const BYTE* SigMask;
};

// Codec flags are bits that combine in the Flags field of ImageCodecInfo.
enum ImageCodecFlags {
    ImageCodecFlagsEncoder = 0x00000001,
    ImageCodecFlagsDecoder = 0x00000002,
    ImageCodecFlagsSupportBitmap = 0x00000004,
    ImageCodecFlagsBuiltin = 0x00010000,
};

// Only the long value type is declared, the kind EncoderQuality's single value uses.
enum EncoderParameterValueType { EncoderParameterValueTypeLong = 4 };

struct EncoderParameter {
    GUID Guid;
    ULONG NumberOfValues;
    ULONG Type;
    // Points at NumberOfValues items of the kind named by Type.
    void* Value;
};

struct EncoderParameters {
    // Count tells how many Parameter entries are meant; the array is declared with one.
    UINT Count;
    EncoderParameter Parameter[1];
};

// The one encoder parameter honoured: JPEG quality (0..100, one ULONG value).
inline constexpr GUID EncoderQuality = {0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};

typedef UINT GraphicsState;
typedef UINT GraphicsContainer;

struct GdiplusStartupInput {
    // Defaults to 1, so a default-constructed input asks for the only version accepted.
    UINT GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
    GdiplusStartupInput() = default;
};

struct GdiplusStartupOutput {
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};

// Starting is counted: every successful start gives a token that one shutdown takes back. Drawing works without
// a start (nothing global needs one here); a version other than 1 is refused as the system refuses it.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

} // namespace Gdiplus
