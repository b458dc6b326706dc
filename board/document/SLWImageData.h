// CSLWImageData: the pixels of a picture, shared by every CSLWImage that shows them (clones for undo records,
// duplicates, copied pages), with a plain reference count: all holders live on the canvas's thread.
//
// The painter's GDI+ copy of the pixels is cached here rather than in each picture object, so that it is shared
// and freed together with the pixels: a copy of a picture can neither leak the cache nor free it twice.
#pragma once

#include "platform/base/WinTypes.h"

class CDIB;
namespace Gdiplus {
class Bitmap;
}

class CSLWImageData {
  public:
    CSLWImageData();
    CSLWImageData(const CSLWImageData&) = delete;
    CSLWImageData& operator=(const CSLWImageData&) = delete;

    // The picture becomes a new top-down copy of the source and the reference count 1; FALSE, with the holder
    // left empty, when the copy cannot be made.
    BOOL SetDib(const CDIB& source);
    // Deletes the picture and the cached bitmap, sets the count to 0 and deletes the holder itself.
    void Destroy();

    Gdiplus::Bitmap* GetCachedBitmap() const { return m_pCachedBitmap; }
    // Takes ownership; an earlier cache is deleted.
    void SetCachedBitmap(Gdiplus::Bitmap* bitmap);

    CDIB* m_pDib; // owned; 32 bits per pixel, top-down; NULL while empty
    int m_nRefCount;
    Gdiplus::Bitmap* m_pCachedBitmap; // owned

  private:
    ~CSLWImageData(); // only Destroy deletes a holder
};
