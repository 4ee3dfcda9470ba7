// The scan of a print-job file for its page blocks: each block a 20-byte header (the marker, its
// header size, the data size, width and height, little-endian) and its data; other bytes may lie
// between them, and a failure marker outside a block marks a failed print job.
#pragma once

#include "plat/types.h"

#include <cstdint>
#include <vector>

inline constexpr std::uint32_t kPrintJobFailureMarker = 0x6661696c;

// The offsets of the blocks that lie whole in the file, none on failure. E_FE_EMPTYFAX for none, E_FAIL after
// a failure marker, E_FE_DATA_DAMAGED for a block whose data runs past the end.
HRESULT ScanPrintJob(const std::uint8_t* data, std::uint32_t size, std::vector<ULONG>& offsets);
