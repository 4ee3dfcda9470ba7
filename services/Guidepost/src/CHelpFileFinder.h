// Finds a model's installed user guide and the status panel's help index through the machine's
// registry: "SOFTWARE\<maker>\<model>\Installed" (UserGuideDir, UserGuideFile) and
// "SOFTWARE\Vistrel\<maker>\<model>" (SMOptionPath). The maker is looked up for every call.
#pragma once

#include "plat/types.h"

#include <string>

class CHelpFileFinder {
public:
    // The model's manufacturer: the OEM description's match for the model, else the OEM's name.
    static std::wstring FindMaker(const std::wstring& model);
    // The user guide's folder (UserGuideDir and "/") and entry file; S_OK when folder + file exists.
    // Without a UserGuideFile value the file keeps what was passed in.
    HRESULT FindHelpFilePath(const std::wstring& model, std::wstring& folder, std::wstring& file);
    // The status panel's index "help.xml" beside its SMOptionPath file; S_OK when it exists.
    HRESULT FindVistrelHelpFilePath(const std::wstring& model, std::wstring& path);
    // Whether the file (without a "#" bookmark after its last "#") opens for reading; a folder does not.
    static bool IsFileExists(const std::wstring& fileName);
    // The lookup of FindHelpFilePath without the existence test: S_OK once UserGuideDir is read,
    // with or without a UserGuideFile value.
    static HRESULT FindUserGuide(const std::wstring& model, std::wstring& folder, std::wstring& file);
};
