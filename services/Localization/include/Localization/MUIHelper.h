// The run-time binding of the maker's multilingual UI library (ORVELMUIDLL.so): the user's and the
// system's UI languages and the locale date and time converters. Made around one use. The library
// comes from the folder of the loaded localization server, else the program's folder; never from
// the loader's search.
#pragma once

#include <filesystem>
#include <string>

#include "plat/library.h"
#include "plat/types.h"

using LANGID = WORD;

class MUIHelper {
public:
    // The library's file name.
    static constexpr const char* kLibraryName = "ORVELMUIDLL.so";
    // The localization server's file name.
    static constexpr const char* kLocalizationName = "QVR.Localization.so";
    // The default language: its code and identifier.
    static constexpr const wchar_t* kDefaultCode = L"EN";
    static constexpr LANGID kDefaultLangId = 1033;

    // Loads the library from LibraryPath() and looks up the converters.
    MUIHelper();
    // Frees the library.
    ~MUIHelper();
    MUIHelper(const MUIHelper&) = delete;
    MUIHelper& operator=(const MUIHelper&) = delete;

    // The folder of the loaded localization server; empty when it is not loaded.
    static std::filesystem::path GetLocalizationFolder();
    // The library's full path: in the localization server's folder, else in the program's folder.
    static std::filesystem::path LibraryPath();

    // Whether the library is loaded.
    bool IsLoaded() const { return library_.loaded(); }
    // The user's and system's language codes and identifiers (the caller presets both identifiers
    // to 1033); false, with "EN" and 1033 for both, when the library is not loaded.
    bool GetUILanguages(std::wstring& userCode, LANGID& userLangId, std::wstring& systemCode,
                        LANGID& systemLangId);
    // The date in the user's locale; false, with the text unchanged, without the converter.
    bool ConvertDate(std::wstring& out, int year, int month, int day);
    // The time in the user's locale; false, with the text unchanged, without the converter.
    bool ConvertTime(std::wstring& out, int hour, int minute, int second);

private:
    using DateFn = int (*)(int, int, int, char*);
    using DateWFn = int (*)(int, int, int, wchar_t*);

    // Loads the library at the path and looks up the converters.
    void Load();
    // Runs a wide converter into a zeroed buffer of the converters' size.
    static bool Convert(DateWFn converter, std::wstring& out, int a, int b, int c);

    plat::SharedLibrary library_;
    DateFn convertDate_ = nullptr;
    DateWFn convertDateW_ = nullptr;
    DateFn convertTime_ = nullptr;
    DateWFn convertTimeW_ = nullptr;
};
