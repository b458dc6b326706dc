// The background attributes of a page element and the picture files they name.
#include <algorithm>

#include "board/document/PageBackground.h"
#include "board/document/SLWContentXml.h"
#include "board/document/SLWPage.h"
#include "board/services/ImageFiles.h"

namespace {

// Saves one background picture under the document's next picture name and names it in `attribute`.
int WriteBackgroundPicture(CSLWContentXml* document, IXMLDOMElement* element, const wchar_t* attribute, CDIB& picture)
{
    // The attribute names the relative path; the file is written at the full one.
    CString full, relative;
    document->MakeImageFileName(full, relative);
    if (!document->SetAttribute(element, attribute, relative))
        return XML_WRITE_FAILED;
    // A working file of the package: the package itself is flushed when it is written.
    const int saved = SaveDibAsImage(full, document->m_strMimeType, picture, FALSE, FALSE);
    // A full disk is reported as XML_DISK_FULL and any other failure as XML_WRITE_FAILED.
    if (saved == kSaveImageDiskFull)
        return XML_DISK_FULL;
    return saved == kSaveImageOk ? 0 : XML_WRITE_FAILED;
}

// A picture named by the document, inside its data folder only; anything else counts as missing.
BOOL LoadDocumentPicture(CSLWContentXml* document, const CString& reference, CDIB& dib, int width, int height)
{
    CString path;
    if (!document->ResolveDataPath(reference, path))
        return FALSE;
    return LoadImageFileToDib(path, dib, FALSE, width, height, nullptr, document->PictureBudget());
}

}  // namespace

int CSLWPage::WriteBackground(CSLWContentXml* document, IXMLDOMElement* element, CDIB* backgroundOverride, int width,
                              int height, int divisor)
{
    // A picture given as an override is always written as a column-split picture.
    const int kind = backgroundOverride ? BACKGROUND_IMAGE_COLUMNS : m_nBackType;
    CDIB& source = backgroundOverride ? *backgroundOverride : m_dibBack;

    if (kind == BACKGROUND_COLOR)
        return document->SetColorAttribute(element, L"bg-color", m_clrBack) ? 0 : XML_WRITE_FAILED;
    // A pattern kind is written by its name alone.
    if (const wchar_t* name = GetBackgroundPatternName(kind))
        return document->SetAttribute(element, L"bg-type", name) ? 0 : XML_WRITE_FAILED;
    if (kind == BACKGROUND_IMAGE_COLUMNS) {
        // A given picture is split into the document's columns; the page's own one by the columns it was made for.
        const int columns = backgroundOverride ? divisor : m_nBackColumns;
        if (columns < 1 || divisor < 1)
            return 0;
        // Example: width 1920, divisor 2 and columns 2 give cw 960 and two pieces, named bg-image
        // and bg-image2. With columns 1 only the first piece is written.
        const int pieces = std::min(divisor, columns);
        const int cw = width / divisor;
        for (int i = 0; i < pieces; ++i) {
            CDIB piece;
            piece.Create(cw, -height, source.m_nBitCount);
            if (!piece.m_pBits)
                return XML_WRITE_FAILED;
            // Each piece is the source's column i, copied at its own size from x = i * cw.
            source.StretchBltTo(piece, 0, cw, height, i * cw, cw, height, COLORONCOLOR);
            CString attribute(L"bg-image");
            if (i > 0)
                attribute.AppendFormat(L"%d", i + 1);
            const int r = WriteBackgroundPicture(document, element, attribute, piece);
            if (r != 0)
                return r;
        }
        return 0;
    }
    // Any other kind is written as a white colour.
    if (kind == BACKGROUND_IMAGE || kind == BACKGROUND_IMAGE_OTHER)
        return WriteBackgroundPicture(document, element, L"bg-image", source);
    return document->SetColorAttribute(element, L"bg-color", 0xFFFFFFFF) ? 0 : XML_WRITE_FAILED;
}

int CSLWPage::ReadBackgroundImages(CSLWContentXml* document, IXMLDOMElement* element, int width, int height,
                                   int columns)
{
    CString first, second;
    // Returns 1 when there is no picture attribute, -1 when a named picture cannot be loaded and 0
    // when the background now is a picture.
    if (!document->GetAttribute(element, L"bg-image", first))
        return 1;
    const bool hasSecond = document->GetAttribute(element, L"bg-image2", second) != FALSE;

    // Example: in a two-screen document 3840 wide, each half is loaded at 1920 by the document's
    // height.
    if (document->m_fScreen == 2 && hasSecond && columns > 0) {
        const int pw = static_cast<int>(document->m_fWidth / document->m_fScreen);
        const int ph = static_cast<int>(document->m_fHeight);
        CDIB left, right;
        if (!LoadDocumentPicture(document, first, left, pw, ph) ||
            !LoadDocumentPicture(document, second, right, pw, ph))
            return -1;
        m_dibBack.Create(width, -height, 32);
        if (!m_dibBack.m_pBits)
            return -1;
        // The left picture fills the first column and the right one the second.
        const int half = width / columns;
        left.StretchBltTo(m_dibBack, 0, half, height, 0, left.m_nWidth, left.m_nHeight, COLORONCOLOR);
        right.StretchBltTo(m_dibBack, half, half, height, 0, right.m_nWidth, right.m_nHeight, COLORONCOLOR);
        // The result is stored as a split picture so it is written back in columns.
        m_nBackType = BACKGROUND_IMAGE_COLUMNS;
        m_nBackColumns = columns;
        return 0;
    }
    // The loader leaves the picture untouched when the file cannot be read.
    if (!LoadDocumentPicture(document, first, m_dibBack, width, height))
        return -1;
    m_nBackType = BACKGROUND_IMAGE;
    m_nBackColumns = -1;
    return 0;
}

int CSLWPage::ReadBackground(CSLWContentXml* document, IXMLDOMElement* element, int width, int height, int columns)
{
    // A loaded picture settles the background; otherwise a pattern or colour is looked for.
    const int images = ReadBackgroundImages(document, element, width, height, columns);
    if (images == 0)
        return 0;
    // A picture that failed to load makes the result 1 even when a colour follows; a missing
    // picture attribute leaves it 0.
    int result = images == -1 ? 1 : 0;

    // Each plain background drops the picture and the column count, so no stale picture stays on
    // the page.
    auto plain = [this](int kind, DWORD colour) {
        m_nBackType = kind;
        m_clrBack = colour;
        m_dibBack.Release();
        m_nBackColumns = -1;
    };

    CString text;
    if (document->GetAttribute(element, L"bg-type", text)) {
        // A known pattern name wins; an unknown one marks the result 1 and falls back to the
        // colour.
        if (const int kind = FindBackgroundPattern(text)) {
            plain(kind, 0);
            return result;
        }
        result = 1;
    }
    int isNone = 0;
    Gdiplus::ARGB colour = 0;
    const bool hasColour = document->GetColorAttribute(element, L"bg-color", isNone, colour) != FALSE;
    // A colour that is present and not none is used as it is.
    if (hasColour && !isNone) {
        plain(BACKGROUND_COLOR, colour);
        return result;
    }
    // Otherwise the page is white, and the result is 1 unless the colour attribute explicitly said
    // none.
    plain(BACKGROUND_COLOR, 0xFFFFFFFF);
    return (hasColour && isNone) ? result : 1;
}

