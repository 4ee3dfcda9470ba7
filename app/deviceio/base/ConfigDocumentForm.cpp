#include "deviceio/ConfigDocumentForm.h"

namespace QVR::DeviceIO {

// "Content-Type: multipart/form-data; boundary=" and the boundary.
std::string ConfigDocumentFormHeader()
{
    return std::string("Content-Type: multipart/form-data; boundary=") + kConfigFormBoundary;
}

// The part's delimiter and headers, the document, the closing delimiter.
std::string ConfigDocumentFormBody(std::string_view document)
{
    std::string body =
        std::string("--") + kConfigFormBoundary +
        "\r\nContent-Disposition: form-data; name=\"qvr_download\";filename=\"c:\\QVR.XML\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n";
    body.append(document);
    body += std::string("\r\n--") + kConfigFormBoundary + "--\r\n";
    return body;
}

} // namespace QVR::DeviceIO
