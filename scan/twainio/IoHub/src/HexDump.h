// The hex dump of a buffer as the I/O manager logs it: "<n> bytes:" and " %02x" per byte, cut to
// 255 characters with "..." at its end.
#pragma once

#include <string>

std::string HexDump(const void* data, unsigned long size);
