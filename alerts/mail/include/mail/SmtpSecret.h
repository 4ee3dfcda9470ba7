// The name a stored SMTP password is protected under in alertsettings.xml: every program that
// reads the alert settings opens the password with it.
#pragma once

namespace SmtpSecret {

inline constexpr wchar_t kPasswordBinding[] = L"alertsettings.smtp.password";

} // namespace SmtpSecret
