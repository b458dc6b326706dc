// The user's agent identifier: one GUID text per user, shared by slwboard and KWFConverter, sent as the client id
// of usage statistics.
#pragma once

#include "platform/registry/Registry.h"

#include <string>

#define SLW_AGENT_KEY L"SOFTWARE\\TARSEL VARNO CORPORATION\\Lumenapps"
#define SLW_AGENT_VALUE L"AgentIdentifier"
// Stands for "no identifier".
#define SLW_AGENT_NONE L"00000000-0000-0000-0000-000000000000"

// The stored identifier (used as stored, unchecked), or a new one created and stored when there is none; the
// all-zero one when the key can be neither opened nor created.
std::wstring GetAgentIdentifier();
// Creates an identifier and stores it under the open key as 36 characters without a terminator (72 bytes); the
// all-zero one, stored nowhere, when no identifier can be created.
std::string CreateAgentIdentifier(HKEY key);
