// The multipart form a configuration document travels in to a device's web server: one part
// "qvr_download" with the file name "c:\QVR.XML", under the boundary
// "---------------------------qvrupdater".
#pragma once

#include <string>
#include <string_view>

namespace QVR::DeviceIO {

// The form's boundary.
inline constexpr const char* kConfigFormBoundary = "---------------------------qvrupdater";

// The header line that announces the form.
std::string ConfigDocumentFormHeader();
// The form's body around the document's bytes, every line ended by CR LF.
std::string ConfigDocumentFormBody(std::string_view document);

} // namespace QVR::DeviceIO
