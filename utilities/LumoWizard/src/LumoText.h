// The wizard's texts: the installation's localized-string cache in the registry (per language and per
// module), the program's own string table behind it, the language choice, right-to-left layout and
// the dialogs' font tables.
#pragma once

#include <QFont>
#include <QRect>

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "plat/types.h"

namespace lumo {

inline constexpr wchar_t kResourcesKey[] = L"SOFTWARE\\Calder\\Lumora\\Resources";

// The folder the multilingual library and sibling files are found in: the running program's unless set.
std::filesystem::path ProgramFolder();
void SetProgramFolder(const std::filesystem::path& folder);

// "LumoRes-" and the base name of the module's full path, ".xml": the cache key of a module's strings.
std::wstring ResourceFileName(const std::filesystem::path& module);
// This program's.
std::wstring OwnResourceFile();

// The language folder: cached after the first success; a failed choice is tried again next time.
std::optional<std::wstring> ChooseLanguage();
// Forgets the cached choice.
void ForgetLanguageChoice();

// A value of the module's strings in the chosen language (English when none can be chosen); a
// multi-string's parts become lines. Absent when missing or empty.
std::optional<std::wstring> LookUp(std::wstring_view valueName, std::wstring_view resourceFile);
// A string of the program: the cache's "String#<id>", else the built-in table, else empty.
std::wstring LoadString(UINT id);
// The built-in text of an id, empty when there is none.
std::wstring BuiltInString(UINT id);

// The RTL value of the chosen language, -1 when it cannot be read.
int RightToLeft();

// Caption and texts of the dialog's own controls (object names are their decimal ids) from the cache;
// a control with an empty text keeps it.
void LocalizeDialog(QWidget* dialog, int dialogId);

// One entry of a dialog's font table; kKeep marks a field left as it is.
struct FontEntry {
    static constexpr int kKeep = -2;
    static constexpr std::uint8_t kKeepFlag = 0xFE;
    int controlId; // kAllControls for every control without an entry of its own; -1 ends the table
    const char* face;
    int sizeChange;
    int weight;
    std::uint8_t italic;
    std::uint8_t underline;
};
inline constexpr int kAllControls = -2;
inline constexpr int kTableEnd = -1;

// The wizard window's, the home page's and the About box's tables.
extern const FontEntry kWizardFonts[];
extern const FontEntry kHomeFonts[];
extern const FontEntry kAboutFonts[];

// Right-to-left layout when the language asks for it, then localizing and the fonts of the table: what
// each dialog of this program does as it opens.
void PrepareDialog(QWidget* dialog, int dialogId, const FontEntry* fonts);
void ApplyDialogFonts(QWidget* dialog, const FontEntry* table);
void ApplyLayoutDirection(QWidget* dialog);

// A template's rectangle in dialog units of the font, in pixels.
QRect DialogRect(const QFont& font, int x, int y, int cx, int cy);

// The control of a dialog with that id, or null.
QWidget* Control(const QWidget* dialog, int id);

} // namespace lumo
