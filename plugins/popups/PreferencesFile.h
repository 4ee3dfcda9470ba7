// preferences.xml in the suite's per-user data folder: reading it (or the same text from the page)
// into a preference record, and writing the record back whole. Element order is fixed; booleans are
// "1" and "0"; passwords are stored protected ("qvrenc1:"), a plain one from an older file is read as
// it is and protected at the next save.
#pragma once

#include <filesystem>
#include <string>

#include "PreferenceRecord.h"

namespace PreferencesFile {

// The file's path; empty when the data folder cannot be had.
std::filesystem::path Path();
// Reads the file: a missing or malformed file resets the record, one without the "preferences"
// root leaves it as it was.
void Load(PreferenceRecord& record);
// Applies a preferences text to the record; false, with the record unchanged, when the text is not
// well-formed XML.
bool Parse(PreferenceRecord& record, const std::wstring& text);
// The text form of the record ("default" always "0", which the record takes on too). Passwords go
// out protected; one that cannot be protected goes out empty.
std::wstring Serialize(PreferenceRecord& record);
// Serializes the record and writes the file; elements of the file that the text form does not
// write (the mode controller's "last_saved") stay after it. False when it was not written.
bool Save(PreferenceRecord& record);
// What a log-in's stored password is bound to ("advanced" or "accounting").
std::wstring PasswordBinding(const std::wstring& login);
// Every field to its default.
void Reset(PreferenceRecord& record);
// The tray fields to their defaults, the defaults flag on.
void ResetTray(PreferenceRecord& record);

} // namespace PreferencesFile
