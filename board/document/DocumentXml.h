// A whole document through the native document XML, as the canvas saves and loads it on its file worker: the
// frame, every page in order, and the pictures of the data folder.
#pragma once

#include "board/document/SLWGraphic.h"
#include "platform/base/CString.h"

class CDIB;

class CSLWPageList;

// Writes data/content.xml and the pictures for every page. 0, -6 when the disk filled up, another negative result
// for any other failure (the previous content file then stays as it was).
// `background` (may be NULL) is written as the background picture of the page `backgroundPage` (-1: of every page),
// split into `columns` pieces; `mimeType` is the type of the pictures in the data folder.
int SaveDocumentXml(CSLWPageList& pages, const CString& documentPath, const CString& workFolder,
                    const CString& dataFolder, int width, int height, int columns, CDIB* background = nullptr,
                    int backgroundPage = -1, const wchar_t* mimeType = L"image/png");

struct DocumentXmlLoad {
    int result = -2;   // the frame's result combined with every page's (worst of); below 0 a failure
    int width = 0;     // page size stored in the document
    int height = 0;
    int pages = 0;     // pages read
    bool cut = false;  // the document held page elements beyond the page limit (they were not read)
};

// Reads every page element of the root, in order, into `pages` (which is emptied first when the frame is readable;
// a document that is not readable leaves it as it was). Text boxes are laid out through `callback` in mode 1.
// At most `maxPages` page elements are read (below 0: all); page elements beyond them are not read, which counts
// as skipped elements (result 2) and sets `cut`.
DocumentXmlLoad LoadDocumentXml(CSLWPageList& pages, const CString& documentPath, const CString& workFolder,
                                const CString& dataFolder, int columns, GraphicRenderCallback callback, void* context,
                                int maxPages = -1);
