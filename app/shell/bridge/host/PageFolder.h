// The user's page folder "UIScripts": filled from a layout folder of the program, with the user's
// own files in it (credentials, cache index) kept across a new copy.
#pragma once

#include <filesystem>
#include <string>

class PageFolder {
public:
    PageFolder(std::filesystem::path folder, std::filesystem::path programFolder);

    bool Exists() const;
    // Replaces the pages with the layout's: copies the layout beside the folder first, moves the
    // user's entries (those neither layout brings) over from the old folder, then swaps the two.
    // `previous` names the layout the old pages came from (empty when unknown). False (and the old
    // folder untouched) when the layout is missing or does not copy.
    bool CopyLayout(const std::wstring& layout, const std::wstring& previous);
    // The layout of the reading direction ("HTML Layouts", "HTML Layouts_RTL") copied when the
    // choice recorded under "UI"/"ScriptUpdater" names another one (letter case aside), and then
    // recorded; false when it had to be copied and could not be (the old pages stay).
    bool InstallLayout(bool rightToLeft);
    // Writes "langinfo.xml" with the language id and its long-string class.
    bool WriteLangInfo(const std::wstring& locale, const std::wstring& longString);

    const std::filesystem::path& Path() const { return folder_; }
    // Why the last CopyLayout or WriteLangInfo failed: a missing layout, or the system's word.
    const std::wstring& Failure() const { return failure_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path programFolder_;
    std::wstring failure_;
};
