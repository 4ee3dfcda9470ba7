// The program's localized texts as the processor reads them: the language file of the user's
// language beside the program ("TavS2PC_$$.DAT") and one value of it.
#pragma once

#include <string>

namespace s2pctexts {

// The full language-file name from the multilingual library in the folder (ending with a
// separator), the program's folder when none is given; empty when the library or the file is missing.
std::wstring LanguageFile(const std::wstring& folder);
std::wstring LanguageFile();
// The value of the key in the section of the language file, at most 511 characters; the default
// when the file, the section or the key is missing.
std::wstring GetIniString(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                          const std::wstring& fallback);

} // namespace s2pctexts
