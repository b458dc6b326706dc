/*
 * Holds one shared picture and the GDI+ bitmap cached from it: SetDib replaces the picture with a
 * fresh copy and sets the count to 1, and Destroy is the only way a holder is deleted.
 */
#include "board/document/SLWImageData.h"

#include "board/services/DIB.h"
#include "platform/gdi/Gdiplus.h"

CSLWImageData::CSLWImageData() : m_pDib(nullptr), m_nRefCount(0), m_pCachedBitmap(nullptr) {}

CSLWImageData::~CSLWImageData()
{
    delete m_pDib;
    delete m_pCachedBitmap;
}

BOOL CSLWImageData::SetDib(const CDIB& source)
{
    delete m_pDib;
    m_pDib = nullptr;
    // The old cache was built from the old pixels, so it is dropped with them before the copy is
    // tried; on failure the holder is left with neither.
    SetCachedBitmap(nullptr);
    CDIB* dib = new CDIB();
    if (!dib->CopyFrom(source)) {
        delete dib;
        return FALSE;
    }
    m_pDib = dib;
    m_nRefCount = 1;
    return TRUE;
}

void CSLWImageData::Destroy()
{
    m_nRefCount = 0;
    delete this;
}

void CSLWImageData::SetCachedBitmap(Gdiplus::Bitmap* bitmap)
{
    if (bitmap == m_pCachedBitmap)
        return;
    delete m_pCachedBitmap;
    m_pCachedBitmap = bitmap;
}
