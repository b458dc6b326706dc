// CSLWImage: a picture placed on a page (type 8). Its geometry is that of a rectangle: two points, the top-left
// and bottom-right corners of the box the pixels are stretched into.
#pragma once

#include "board/document/SLWImageData.h"
#include "board/document/SLWRectangle.h"

class CPictureBudget;

class CSLWImage : public CSLWRectangle {
  public:
    CSLWImage();
    ~CSLWImage() override;

    const BYTE* ReadSnapshotExtra(const BYTE* data, int remaining) override;
    int GetSnapshotExtraSize() override;
    int WriteSnapshotExtra(BYTE* out) override;
    int ReadXml(CSLWContentXml* reader, IXMLDOMElement* element, int pageWidth, int pageHeight,
                GraphicRenderCallback callback, void* context) override;
    int WriteXml(CSLWContentXml* writer, IXMLDOMElement* element, int depth, int pageWidth, int pageHeight) override;
    void CopyExtra(const CSLWGraphic* source, BOOL sameIdOnly) override;
    virtual CSLWImage& operator=(const CSLWImage& source);
    using CSLWGraphic::operator=;

    // Loads a picture file into new picture data, shrunk to fit maxWidth x maxHeight; *hasAlpha tells whether
    // the file had its own alpha. FALSE, with the object unchanged, when the file cannot be read.
    // A `budget` (a document's) is charged for the decode; a picture that does not fit it is not read.
    BOOL LoadImageFile(const wchar_t* path, int maxWidth, int maxHeight, int* hasAlpha,
                       CPictureBudget* budget = nullptr);
    // Drops this object's hold on its picture data; the last holder deletes it.
    void ReleaseData();
    // Gives the object new picture data holding a copy of the bitmap; FALSE (and no data) when that fails.
    BOOL SetPicture(const CDIB& picture);

    // The painter's GDI+ copy of a picture with its own alpha, kept in the shared data; NULL when none.
    Gdiplus::Bitmap* GetCachedBitmap() const;
    // Takes ownership; without picture data the bitmap is deleted at once.
    void SetCachedBitmap(Gdiplus::Bitmap* bitmap);

    CSLWImageData* m_pData; // shared, reference-counted
    int m_bAlpha;           // 1 when the picture carries its own alpha (a 32-bit ARGB source)
};
