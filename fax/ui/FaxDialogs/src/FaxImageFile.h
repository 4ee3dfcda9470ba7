// Page work on a stored fax image (a multi-page TIFF).
#pragma once

#include "CoverPageInfo.h"

#include <plat/types.h>

#include <QImage>

#include <filesystem>

// Drops the first page: the other pages go to a work file beside it (the name with ".tmp"), which
// then replaces the file; E_FAIL for a file without a second page or that cannot be read.
HRESULT RemoveFirstPage(const std::filesystem::path& file);
// Makes the page the file's first page, written as the file's first page is (its bits, samples,
// photometric, compression and resolution): E_FAIL for a file that cannot be read or a format it
// cannot write; the file is unchanged then.
HRESULT InsertCoverPage(const std::filesystem::path& file, const QImage& page);
// Draws the printer's cover page of the info at the size of the file's first page and makes it page 1.
HRESULT AddCoverPageToFax(const std::filesystem::path& file, const std::wstring& printer, const CoverPageInfo& info);
