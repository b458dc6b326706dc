// The canvas's part in undo and redo, over a page list: commit a batch as one undo group on the current page, and
// apply undone and redone records to it. Objects that come back lay their text out again through the text
// layout callback the canvas installs (its own window does the layout).
#pragma once

#include "board/document/SLWPageList.h"
#include "board/document/UndoManager.h"

class CPageListUndoCanvas : public IUndoCanvas {
  public:
    CPageListUndoCanvas(CSLWPageList* pages, GraphicRenderCallback layout, void* layoutContext)
        : m_pPages(pages), m_pfnLayout(layout), m_pLayoutContext(layoutContext)
    {
    }

    // Commits the batch on the current page (the first record starts the group), marks the document modified and
    // empties the batch. An empty batch does nothing.
    void CommitUndoRecords(CUndoBatch& batch);
    void ApplyUndo(CUndoObject* record) override;
    void ApplyRedo(CUndoObject* record) override;

    // Undo and Redo of the current page's history through this canvas; 0 when there is nothing to do.
    int Undo();
    int Redo();

    BOOL m_bModified = FALSE;

  private:
    CSLWPageList* m_pPages;
    GraphicRenderCallback m_pfnLayout;
    void* m_pLayoutContext;
};
