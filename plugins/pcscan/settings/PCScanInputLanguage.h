// The two-letter code by which the device names the keyboard's input language: from the
// platform's input-language probe, else the input method's locale of the Qt application ("EN"
// on the offscreen platform or without an application).
#pragma once

#include <string>

namespace PCScanInputLanguage {

// The code of a locale name ("fr_CA" gives "EN", "fr_FR" "FN", "zh_TW" "CT", ...).
std::wstring CodeOf(const std::string& locale);
// The code of the current input language.
std::wstring Code();

} // namespace PCScanInputLanguage
