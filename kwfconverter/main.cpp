// kwfconverter: converts batches of legacy .kwf files into .kwf2 packages by running kwfconv for each.
#include "kwfconverter/KWFConverterApp.h"

int main(int argc, char** argv)
{
    CKWFConverterApp app;
    return AfxWinMain(argc, argv);
}
