// The private clipboard record of drawn objects: int32 count (at least 1), then per object its int32 snapshot
// size and the snapshot (CSLWGraphic::BuildSnapshot / CreateFromSnapshot), all little-endian.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <vector>

class CSLWGraphic;

// Name under which the record is registered as a clipboard format.
#define SLW_OBJECT_CLIPBOARD_FORMAT L"SLW300_OBJECT_DATA"

// The record for the objects in the order given (the selection order); empty when no object gives a snapshot.
// Each object's snapshot buffer is freed again afterwards.
std::vector<BYTE> BuildObjectClipboardRecord(const std::vector<CSLWGraphic*>& objects);

// New objects, owned by the caller, for every snapshot of the record that holds a whole object; snapshots that
// do not are skipped. FALSE, with no objects, when the record's own framing does not add up (no count, or a
// size that runs past the end).
BOOL ReadObjectClipboardRecord(const BYTE* data, size_t size, std::vector<CSLWGraphic*>& objects);
