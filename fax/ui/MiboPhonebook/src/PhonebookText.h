// The phonebook's texts: its English string table, the satellite string table chosen by the
// locale's language when the module is loaded, and each control's own language file.
#pragma once
#include "faxcommon/Localizer.h"

#include <filesystem>
#include <string>

enum PhonebookStringId : int {
    IDS_REMOVE = 101,
    IDS_NEW_RECIPIENT = 103,
    IDS_NUMBER_PLACEHOLDER = 104,
    IDS_COLUMN_NUMBER = 105,
    IDS_COLUMN_NAME = 106,
    IDS_COLUMN_FAX = 107,
    IDS_ADDRESS_EXISTS = 109,
    IDS_CANNOT_MODIFY = 110,
    IDS_ADDRESS_INCORRECT = 111,
    IDS_REMOVE_QUESTION = 206,
    IDS_CANNOT_MODIFY_MAIL = 207,
};

inline constexpr int IDD_PHONEBOOK = 103;

// The satellite's name beside the module for the locale's language: ".resources.ru.xml" for
// Russian, ".resources.ko.xml" for Korean, ".resources.xml" for any other, in place of the module's
// extension; empty when the path would pass 259 characters.
std::filesystem::path SatellitePath(const std::filesystem::path& module, faxloc::LANGID language);

// Once per module, at its load: registers the satellite's strings (when its file loads) before the
// English table. Later calls do nothing.
void LoadPhonebookResources(const std::filesystem::path& module);

// The satellite as loaded (empty when none): dialog 103's texts in it go before the language file's.
const faxloc::CLocalizerHelperAbs& PhonebookSatellite();

// The module whose folder holds the language files: the one given at load, else this code's own.
const std::filesystem::path& PhonebookModule();

// A text by id: the satellite's or the English table's, replaced by the localiser's file.
std::wstring PhonebookString(const faxloc::CLocalizerHelperAbs& localizer, int id);
