// The desktop's default application for a file extension, as the fax settings page shows its name.
#pragma once

#include <string>

namespace FaxDefaultApplication {

// The default application's name for an extension (".pdf"); false when there is none.
bool Describe(const std::wstring& extension, std::wstring& name);
} // namespace FaxDefaultApplication
