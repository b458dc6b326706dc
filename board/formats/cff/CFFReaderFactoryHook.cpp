// Where the converter gets the reader factory of a load. The reading side replaces this body with its own
// factory; until then no .iwb can be opened.
#include "board/formats/cff/CFFConverter.h"

CXMLReaderFactory* newCFFReaderFactory()
{
    return nullptr;
}
