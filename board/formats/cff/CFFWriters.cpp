#include "board/formats/cff/CFFWriters.h"
