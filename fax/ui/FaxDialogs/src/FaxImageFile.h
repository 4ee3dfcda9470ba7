// Page work on a stored fax image (a multi-page TIFF).
#pragma once

#include <plat/types.h>

#include <filesystem>

// Drops the first page: the other pages go to a work file beside it (the name with ".tmp"), which
// then replaces the file; E_FAIL for a file without a second page or that cannot be read.
HRESULT RemoveFirstPage(const std::filesystem::path& file);
