// The desktop's default applications, as the status engine starts them.
#pragma once

#include <string>

// The program of the default application for a content type ("application/pdf") or a URI scheme
// ("x-scheme-handler/http"), as an absolute path; empty when none is registered.
std::wstring DefaultApplicationFor(const std::wstring& contentType);
