// Where the converter gets the reader factory of a load.
#include "board/formats/cff/CFFConverter.h"
#include "board/formats/cff/CFFReaderFactory.h"

CXMLReaderFactory* newCFFReaderFactory()
{
    return new CCFFReaderFactory();
}
