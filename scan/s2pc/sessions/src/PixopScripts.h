// The script session's engine scripts and the readers of what the engine prints: each builder
// gives the script text exactly as the session hands it over, each reader takes printed output.
#pragma once

class QVRMessageBox;

#include <cstdint>
#include <filesystem>

#include <string>
#include <vector>

namespace pixop {

// A text for the inside of a single-quoted script string: a backslash before every single quote
// and every backslash; line ends and other control characters as escapes, so the text stays one
// string of one line whatever it holds.
std::wstring QuoteScriptText(const std::wstring& text);
// The device key for SetAppKey: every backslash doubled, unless the first one is already doubled.
std::wstring DoubleKeyBackslashes(const std::wstring& key);
// The device key inside SetAppKey's quotes: the doubled key's text wherever that reads as one
// string, with quotes, control characters and lone backslashes quoted as any text.
std::wstring AppKeyText(const std::wstring& key);
// A path with "/" for "\", keeping a leading "\\" of a network path.
std::wstring ToSlashDir(const std::wstring& path);
// printf into a wide string.
std::wstring Format(const wchar_t* format, ...);

// One script with its completion names in order and their progress number.
struct Script {
    std::wstring text;
    std::vector<std::wstring> completions;
    long resId = 0;
};

Script OpenDSMScript(const std::wstring& deviceKey);
Script OpenSourceScript(unsigned long scanId);
Script GetLastSourceScript();
Script CloseSourceScript(bool startedFromScanner);
Script CloseDSMScript();
Script MaxAutoSizeScript();
Script GetMaxRectScript();
Script SetScanOptionScript(const std::wstring& colour, const std::wstring& resolution, float left, float top,
                           float width, float height);
Script IsPaperInADFScript();
// The page request of a mode (-4 next, -3 last, -2 single, -1 first and any other value) for the
// raw folder (already in "/" form) and the page number.
Script DoScanScript(int mode, const std::wstring& rawDir, int pageIndex);

// The source number of the last "##S2PC##Scan:<n>-<name>" line followed by a line end; `found`
// tells whether any was.
unsigned long LastScannerId(const std::wstring& output, bool& found);
// Whether the text after the first "##S2PC##Scan:" holds `word`; false without the marker.
bool MarkerValueHolds(const std::wstring& output, const std::wstring& word, bool& found);
// The two numbers of "%f-%f" at the start of the output; false unless both read.
bool ReadMaxArea(const std::wstring& output, float& a, float& b);
// Places the page in the maximum area a by b inches (the read answer; valid only when both > 0).
void PlacePage(bool valid, float a, float b, float& width, float& height, float& left, float& top,
               bool feeder);

// The language-file key for a scanner error text, empty for the silent markers and for no text.
std::wstring ErrorMessageKey(const std::wstring& errorText);
// The name with "(n)" before its extension when n > 1: "B.jpg" as "B(2).jpg".
std::wstring WithSuffix(const std::wstring& name, int n);
// Runs a session's box, or, without a display to show it on and no test hook, traces its text and
// answers 0 at once: a box nobody can answer never holds the program.
int RunBox(QVRMessageBox& box);
// The text shown for a key the language file lacks.
std::wstring ErrorFallback(const std::wstring& key);
// The room one scanned page may take.
constexpr std::uint64_t kPageRoomBytes = 4u << 20;
// Whether the file system of the folder ("/" form) has less room left for a user's files than
// `needed` bytes.
bool FolderIsFull(const std::wstring& folder, std::uint64_t needed);
// Whether a page file reads back whole: a TIFF with every directory's data inside the file, any
// other image with the data its header declares.
bool SheetReadsWhole(const std::filesystem::path& file);

} // namespace pixop

namespace pixop {

// The load command of a raw page (path in "/" form); a page not scanned in colour is turned to
// RGB, adding the step "ToRGB".
std::wstring LoadingSRCImageCommand(const std::wstring& source, int colorMode,
                                    std::vector<std::wstring>& steps);
// The save command of a processed page (path in "/" form) and its completion, by colour mode.
void SaveEnhFileCommand(const std::wstring& target, int colorMode, std::wstring& command,
                        std::wstring& completion);

} // namespace pixop
