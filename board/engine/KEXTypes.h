// Value types that the file engine, its converters and the platform services pass between them.
#pragma once

#include <map>
#include <string>
#include <vector>

// Element attributes in the converters' vocabulary: ordered by key, keys compared case-sensitively.
using KEXAttributeMap = std::map<std::wstring, std::wstring>;
// One attribute map per text span (rich text), or any other ordered list of maps.
using KEXAttributeList = std::vector<KEXAttributeMap>;
// Numbers held by name ("x", "CenterX", ...).
using KEXNumberMap = std::map<std::wstring, double>;
// The map handed to a result callback; the engine always sends it empty.
using KEXResultMap = std::map<std::wstring, void*>;

// Outcome of a load or save as the engine reports it.
typedef int KEXStatus;
enum : KEXStatus {
    KEX_STATUS_SUCCESS = 0,
    KEX_STATUS_PASSWORD = 4, // the package needs another password
    KEX_STATUS_FAILURE = 5,
};

// Called on the engine's notification thread with the status of a finished request.
typedef void (*KEXResultCallback)(int status, KEXResultMap resultMap, void* userData);
