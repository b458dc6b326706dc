// The writing side of .iwb packages: the writer factory and the writers it makes.
#pragma once

#include "board/engine/XMLFactory.h"

class CCFFWriterFactory : public CXMLWriterFactory {};
