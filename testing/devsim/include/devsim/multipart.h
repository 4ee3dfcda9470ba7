// Reading what an HTTP client sent: multipart/form-data bodies and Basic credentials.
#pragma once

#include "devsim/records.h"

#include <string>
#include <string_view>
#include <vector>

namespace devsim {

// The boundary parameter of a Content-Type value, or "" when it is not multipart/form-data.
std::string multipartBoundary(std::string_view contentType);
// Splits a body into its parts; `closed` tells whether the closing delimiter came.
std::vector<MultipartPart> parseMultipart(std::string_view body, const std::string& boundary, bool& closed);
// Decodes base64 text; false on a bad character.
bool decodeBase64(std::string_view in, std::string& out);

} // namespace devsim
