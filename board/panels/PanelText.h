// A language text for a panel: the registered language's, else the built-in English one.
#pragma once

#include "board/services/TextId.h"
#include "platform/base/CString.h"

CString PanelText(TextId id);
