// The native page package (.slw): a zip archive whose "data/" folder holds content.xml and the pictures it
// refers to. A load unpacks it and hands the data folder over unchanged; a save rewrites content.xml by a fixed
// copying rule and packs only the pictures the document refers to.
#pragma once

#include "board/engine/BaseConverter.h"
#include "board/engine/ConvertHelpers.h"

class CSLWConverter : public CBaseConverter {
  public:
    CSLWConverter();
    ~CSLWConverter() override;

    bool unzip() override;
    bool convertToSLW() override;
    // process2 is this converter's own copy of the package's data: moved into place, not copied once more.
    bool readTeardown() override { return moveProcess2IntoData(); }
    // False when a page could not be copied completely: the save then stops before anything is packed.
    bool convertFromSLW() override;
    bool zip() override;

    bool parserForElementSlw(KEXTree& src, KEXTree& dst);
    bool parserForElementSlwPage(KEXTree& src, KEXTree& dst);
    bool convertElements(const std::wstring& name, KEXTree& src, KEXTree& parent);
    bool copyGroupElement(KEXTree& src, KEXTree& dst);
    bool copyElement(KEXTree& src, KEXTree& dst);
    bool copyImageElement(KEXTree& src, KEXTree& dst);

  private:
    int m_groupDepth = 0; // groups being copied, outermost included
};

// Registers the .slw converter with the engine (the program and the tools call this once at start-up).
void KEXRegisterNativeConverter();
