// A whole document through the native document XML, as the canvas saves and loads it on its file worker: the
// frame, every page in order, and the pictures of the data folder.
#pragma once

#include "board/document/SLWGraphic.h"
#include "platform/base/CString.h"

class CSLWPageList;

// Writes data/content.xml and the pictures for every page. 0, -6 when the disk filled up, another negative result
// for any other failure (the previous content file then stays as it was).
int SaveDocumentXml(CSLWPageList& pages, const CString& documentPath, const CString& workFolder,
                    const CString& dataFolder, int width, int height, int columns);

struct DocumentXmlLoad {
    int result = -2;   // the frame's result combined with every page's (worst of); below 0 a failure
    int width = 0;     // page size stored in the document
    int height = 0;
    int pages = 0;     // pages read
};

// Reads every page element of the root, in order, into `pages` (which is emptied first when the frame is readable;
// a document that is not readable leaves it as it was). Text boxes are laid out through `callback` in mode 1.
DocumentXmlLoad LoadDocumentXml(CSLWPageList& pages, const CString& documentPath, const CString& workFolder,
                                const CString& dataFolder, int columns, GraphicRenderCallback callback, void* context);
