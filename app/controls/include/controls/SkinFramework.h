// The UI kit's skin framework of a process: one object that holds the apply-options word and
// applies a skin file to every window of the running application. A skin file is INI text in the
// dialog skins' form (plat/skin.h); an INI name, when given, names a second file beside it whose
// values win. The skin becomes the application's style sheet.
#pragma once

#include "plat/types.h"

#include <atomic>
#include <string>

class SkinFramework {
public:
    // The process's framework.
    static SkinFramework& instance();

    DWORD GetApplyOptions() const { return options_.load(); }
    void SetApplyOptions(DWORD options) { options_.store(options); }

    // Loads the skin file (and the INI file beside it) and applies it to the running application;
    // false when there is no application, the file cannot be read or it holds nothing known.
    bool LoadSkin(const std::wstring& skinFile, const std::wstring& iniName);

private:
    SkinFramework() = default;
    std::atomic<DWORD> options_{0};
};
