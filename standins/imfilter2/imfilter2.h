// The conversion library's entry points, as a caller binds them by name from IMFilter2.so.
//
// SIF_CreateHandle opens a target document from a parameter text
//   s_TargetFilename="<path>", id_TargetFileFormat=PDF|TIFF
// and answers its handle (0 when it cannot be opened). SIF_AddPage adds the pages of
//   s_SourceFilename="<path>", id_SourceFormat=FILE_MMR, N_XDPI=<n>, N_YDPI= <n>,
//   n_SourceWidth=<n>, n_SourceHeight=<n>
// where the source is a group 4 TIFF of one-strip pages, one page per directory; their coded data
// is carried over as it is (a CCITT image in a PDF, a group 4 directory in a TIFF), a PDF page sized
// by the page's resolution.
// SIF_CloseHandle completes the file. Results: 0 for success, a negative number for a failure.
#pragma once

#include <cstdint>

extern "C" {
using SIF_CreateHandle_t = std::uint32_t (*)(const char* target, int reserved);
using SIF_AddPage_t = int (*)(std::uint32_t handle, const char* source, int reserved1, int reserved2);
using SIF_CloseHandle_t = int (*)(std::uint32_t handle);
}
