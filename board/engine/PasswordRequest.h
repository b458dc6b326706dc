// The password prompt's request, filled by the engine client before each prompt and by the prompt itself.
#pragma once

#include <cstdint>
#include <string>

struct _PASSWORD_REQUEST {
    bool retry = false;            // false at the first prompt of a load
    std::int32_t dialogResult = 2; // IDOK (1) or IDCANCEL (2)
    std::wstring password;         // the text typed
};

// The drawing surface's prompt: (context, mode, request) -> handled flag. The client always passes mode 0.
typedef unsigned char (*KEXPasswordCallback)(void* context, int mode, _PASSWORD_REQUEST* request);
