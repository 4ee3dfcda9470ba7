// The manager's language choice and its .trs string tables.
#include "CDataManager.h"
#include "CStrTableList.h"
#include "ManagerLab.h"

#include <gtest/gtest.h>

using oldwatch::CDataManager;
using oldwatch::CStrTableList;
using owtest::Lab;

namespace {

// OPTS.DAT naming the language value's key and its default language.
std::string languageOpts(const std::string& defaultLang)
{
    return "[Model]\nModelName=AB-100\nCompanyName=Veltor\n[Language]\nLangKey=AB-100\nLangRegKey="
           "SOFTWARE\\Veltor\n"
           "LangRegValue=Lang\nDefaultLang=" +
           defaultLang + "\n";
}

// UTF-16LE bytes with the byte-order mark.
std::string utf16(const std::wstring& text)
{
    return "\xFF\xFE" + plat::toUtf16LeBytes(text);
}

// A manager that loaded its data from the lab's base folder.
void load(CDataManager& data)
{
    data.SetProductKey(owtest::kProductKey);
    data.SetCustomDirectory(owtest::kProductKey, L"AB-100");
    data.Initialize();
}

} // namespace

TEST(Language, TheLibraryTheRegistryOrTheDataFileNamesTheCode)
{
    Lab lab;
    lab.writeOpts(languageOpts("FN"));
    for (const char* code : {"HB", "FN", "hb", "XX", "EN"})
        lab.write(std::string("base/lang/panel_") + code + ".trs", utf16(L"K=v\n"));
    const std::wstring langKey = L"SOFTWARE\\Veltor\\AB-100";
    struct Case {
        const char* what;
        const char* library; // the library's build; null for none
        bool loaded;         // whether it gives the code
        const char* langId;
        const wchar_t* registry; // null: no value
        const wchar_t* code;
        int rtl, codePage;
        const wchar_t* name;
    } cases[] = {
        {"the library's Hebrew", ORVELMUI_TESTLANGS, true, "0x040D", L"EN", L"HB", 1, 1255, L"HEBREW"},
        {"an empty value takes DefaultLang", nullptr, false, "", L"", L"FN", 0, 1252, L"ENGLISH"},
        {"lower case", nullptr, false, "", L"hb", L"hb", 1, 1255, L"ENGLISH"},
        {"an unknown code", nullptr, false, "", L"XX", L"XX", 0, 0, L"ENGLISH"},
        {"a library without the entry", ORVELMUI_NOCODE, false, "0x040D", L"XX", L"XX", 0, 0, L"ENGLISH"},
        {"no panel file of the code", nullptr, false, "", L"RU", L"en", 0, 1252, L"ENGLISH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(lab.folder() / "ORVELMUIDLL.so");
        if (c.library)
            lab.installLanguageLibrary(c.library, c.langId);
        Lab::setString(langKey, L"Lang", c.registry);
        CDataManager data;
        load(data);
        EXPECT_EQ(data.LanguageCode(), c.code);
        EXPECT_EQ(data.IsRightToLeft(), c.rtl);
        EXPECT_EQ(CDataManager::GetCodePage(data.LanguageCode()), c.codePage);
        EXPECT_EQ(data.GetLanguageName(), c.name);
        EXPECT_EQ(data.LibraryFlag(), c.loaded ? 1 : 0);
    }

    // A code longer than four characters is not read: the one chosen before stays.
    std::filesystem::remove(lab.folder() / "ORVELMUIDLL.so");
    Lab::setString(langKey, L"Lang", L"FN");
    CDataManager data;
    load(data);
    ASSERT_EQ(data.LanguageCode(), L"FN");
    Lab::setString(langKey, L"Lang", L"FRENC");
    data.Initialize();
    EXPECT_EQ(data.LanguageCode(), L"FN");
    EXPECT_EQ(CDataManager::GetCodePage(L"ru"), 1251);
    EXPECT_EQ(CDataManager::GetCodePage(L"CZ"), 1250);
    EXPECT_EQ(CDataManager::GetCodePage(L"SW"), 1252);
}

TEST(Language, AFatalErrorChoosesAgainFromTheFirstModelsKey)
{
    Lab lab;
    Lab::setString(owtest::kProductKey + L"\\AB-100", L"MultiLangKey", L"AB100");
    Lab::setString(L"Software\\OrvelPrint\\AB100", L"SmCntCode", L"GR");
    CDataManager data;
    data.SetProductKey(owtest::kProductKey);
    data.SetFatalError(1);
    EXPECT_EQ(data.GetFatalError(), 1);
    EXPECT_EQ(data.LanguageCode(), L"GR");
    EXPECT_EQ(data.Initialize(), 0) << "nothing loads while the flag is set";

    lab.installLanguageLibrary(ORVELMUI_TESTLANGS, "0x0419");
    data.SetFatalError(0);
    EXPECT_EQ(data.LanguageCode(), L"RU");
    EXPECT_EQ(data.GetLanguageName(), L"RUSSIAN");
}

TEST(StringTable, Utf16FilesTheirLinesAndLookups)
{
    Lab lab;
    lab.write("t/panel_EN.trs",
              utf16(L"[Menu]\r\n  MGR_EXIT =  Exit  now \r\n\r\nURL=a=b c\r\n[Other]\r\nMGR_EXIT=second\r\n"
                    L"]x\r\nno equals here\r\nAFTER=never\r\n"));
    CStrTableList table;
    ASSERT_EQ(table.Initialize(plat::fromUtf8((lab.folder() / "t/panel_EN.trs").string())), 1);
    EXPECT_EQ(table.Count(), 3u) << "reading stops at the line without \"=\"";
    std::wstring text;
    ASSERT_EQ(table.GetString(L"mgr_exit", text, 256), 1);
    EXPECT_EQ(text, L"Exit  now");
    ASSERT_EQ(table.GetString(L"URL", text, 256), 1);
    EXPECT_EQ(text, L"a=b c");
    ASSERT_EQ(table.GetString(L"URL", text, 3), 1);
    EXPECT_EQ(text, L"a=");
    EXPECT_EQ(table.GetString(L"AFTER", text, 256), 0);
    EXPECT_EQ(table.Initialize(L"/nonexistent/Mgr_EN.trs"), 0);
    EXPECT_EQ(table.Count(), 3u);
    table.Cleanup();
    EXPECT_EQ(table.Count(), 0u);
}

TEST(StringTable, ManagerFilesIn8BitTextTakeTheLanguagesCodePage)
{
    Lab lab;
    // "MGR_EXIT=Выход" in code page 1251, a line without "=", a section line.
    lab.write("MgrMLang/Mgr_RU.trs", "[Menu]\r\nMGR_EXIT=\xC2\xFB\xF5\xEE\xE4\r\nplain line\r\n");
    oldwatch::SetStrTableLanguage(L"RU");
    CStrTableList table;
    ASSERT_EQ(table.Initialize(plat::fromUtf8((lab.folder() / "MgrMLang/Mgr_RU.trs").string())), 1);
    std::wstring text;
    ASSERT_EQ(table.GetString(L"MGR_EXIT", text, 256), 1);
    EXPECT_EQ(text, L"\u0412\u044b\u0445\u043e\u0434");
    ASSERT_EQ(table.GetString(L"", text, 256), 1) << "a line without \"=\" is a value without a key";
    EXPECT_EQ(text, L"plain line");

    // "Mgr_" in the folder alone still makes it a manager file: FF means UTF-16, else 8-bit text.
    lab.write("Mgr_old/panel_RU.trs", utf16(L"K=\u05e9\n"));
    CStrTableList wide;
    ASSERT_EQ(wide.Initialize(plat::fromUtf8((lab.folder() / "Mgr_old/panel_RU.trs").string())), 1);
    ASSERT_EQ(wide.GetString(L"k", text, 256), 1);
    EXPECT_EQ(text, L"\u05e9");
    lab.write("Mgr_old/panel_8.trs", "K=\xC2\n");
    CStrTableList narrow;
    ASSERT_EQ(narrow.Initialize(plat::fromUtf8((lab.folder() / "Mgr_old/panel_8.trs").string())), 1);
    ASSERT_EQ(narrow.GetString(L"K", text, 256), 1);
    EXPECT_EQ(text, L"\u0412");
    oldwatch::SetStrTableLanguage(L"");

    std::wstring out;
    EXPECT_EQ(CStrTableList::MultiByteToWide("abcdef", out, 4, 1252), 3);
    EXPECT_EQ(out, L"abc");
    EXPECT_EQ(CStrTableList::MultiByteToWide("", out, 4, CStrTableList::kSystemCodePage), 0);
}
