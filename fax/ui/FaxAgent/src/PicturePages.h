// Pictures as the fax user prints them: a PDF page of the queue's default media for each frame,
// drawn at the top left at its own size, shrunk to fit and never enlarged.
#pragma once

#include <filesystem>
#include <string>

namespace faxagent {

// Whether the file is a picture whose frames become pages of their own (by its name's extension).
bool IsPicture(const std::filesystem::path& file);
// Writes the picture's frames as pages of widthPt x heightPt points; false when it has no frame.
bool WritePicturePdf(const std::filesystem::path& picture, const std::filesystem::path& pdf, double widthPt,
                     double heightPt);
// The queue's default media in points (A4 when the scheduler names none it knows).
void DefaultMediaPoints(const std::wstring& printer, double& widthPt, double& heightPt);

} // namespace faxagent
