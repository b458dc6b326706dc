// One usage-statistics fact: an event name and its value, both as the user interface keeps text.
#pragma once

#include <string>

struct UsageEvent {
    std::wstring name;
    std::wstring value;
};
