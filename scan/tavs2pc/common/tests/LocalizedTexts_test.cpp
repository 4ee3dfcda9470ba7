#include "LocalizedTexts.h"
#include "ProgramFolder.h"

#include <plat/text.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A program folder of the test's own, the user's language French ("FN").
class LocalizedTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "s2pctexts_XXXXXX").string();
        folder_ = ::mkdtemp(tmpl.data());
        s2pc::SetProgramFolder(folder_);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANG", "fr_FR.UTF-8", 1);
    }
    void TearDown() override
    {
        s2pc::SetProgramFolder({});
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    void installLibrary() { fs::copy_file(ORVELMUI_LIBRARY, folder_ / "ORVELMUIDLL.so"); }
    void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    std::wstring folderText() const { return plat::fromUtf8(folder_.string() + "/"); }

    fs::path folder_;
};

TEST_F(LocalizedTexts, ModuleFolderEndsWithItsSeparatorAndIsCutToTheBuffer)
{
    wchar_t buffer[260];
    const int n = s2pc::GetModuleFolder(buffer, 260);
    EXPECT_EQ(std::wstring(buffer), folderText());
    EXPECT_EQ(n, static_cast<int>(folderText().size()));
    wchar_t small[5];
    EXPECT_EQ(s2pc::GetModuleFolder(small, 5), 4);
    EXPECT_EQ(std::wstring(small), folderText().substr(0, 4));
}

TEST_F(LocalizedTexts, WithoutTheLibraryOrAFileEveryTextIsItsDefault)
{
    write("TavS2PC_FN.DAT", "[FaxToPC]\nFXMSG=Réception terminée\n");
    wchar_t name[260] = L"untouched";
    EXPECT_EQ(s2pc::GetFullLangFileName(s2pc::kLangFileBaseName, folderText().c_str(), name, 260), 0);
    EXPECT_EQ(std::wstring(name), L"untouched");
    EXPECT_EQ(s2pc::LocalizedText(L"FaxToPC", L"FXMSG", L"Complete Receiving"), L"Complete Receiving");

    installLibrary();
    ::setenv("LANG", "de_DE.UTF-8", 1); // no file for German
    EXPECT_EQ(s2pc::GetFullLangFileName(s2pc::kLangFileBaseName, folderText().c_str(), name, 260), 0);
    EXPECT_EQ(std::wstring(name), L"untouched");
    EXPECT_EQ(s2pc::LocalizedText(L"FaxToPC", L"FXMSG", L"Complete Receiving"), L"Complete Receiving");
    EXPECT_EQ(s2pc::GetIniString(L"", L"FaxToPC", L"FXMSG", L"d"), L"d");
}

TEST_F(LocalizedTexts, TextsComeFromTheUsersFileInEitherEncoding)
{
    installLibrary();
    wchar_t name[260] = {};
    // UTF-16 with its byte-order mark.
    write("TavS2PC_FN.DAT", "\xFF\xFE" + plat::toUtf16LeBytes(L"[Progress]\r\nUNKNOWNERR=Erreur du scanner\r\n"
                                                               L"[faxtopc]\r\nfxmsg=Réception terminée\r\n"));
    EXPECT_NE(s2pc::GetFullLangFileName(s2pc::kLangFileBaseName, folderText().c_str(), name, 260), 0);
    EXPECT_EQ(std::wstring(name), folderText() + L"TavS2PC_FN.DAT");
    EXPECT_EQ(s2pc::LocalizedText(L"FaxToPC", L"FXMSG", L"Complete Receiving"), L"Réception terminée");
    EXPECT_EQ(s2pc::LocalizedText(L"Progress", L"UNKNOWNERR", L"Scanner is on error"), L"Erreur du scanner");
    EXPECT_EQ(s2pc::LocalizedText(L"Progress", L"QUOTAERR", L"Scanner is on error"), L"Scanner is on error");

    // UTF-8, without the section of the fax texts; a 600-character text is cut to 511; a key written
    // empty gives the empty text.
    write("TavS2PC_FN.DAT", "[Progress]\nUNKNOWNERR=" + std::string(600, 'e') + "\nQUOTAERR=\n");
    EXPECT_EQ(s2pc::LocalizedText(L"FaxToPC", L"FXOFFMSG", L"default"), L"default");
    EXPECT_EQ(s2pc::LocalizedText(L"Progress", L"QUOTAERR", L"Scanner is on error"), L"");
    EXPECT_EQ(s2pc::LocalizedText(L"Progress", L"UNKNOWNERR", L"x"), std::wstring(511, L'e'));

    // A buffer too small for the name leaves it untouched.
    wchar_t small[8] = L"same";
    EXPECT_EQ(s2pc::GetFullLangFileName(s2pc::kLangFileBaseName, folderText().c_str(), small, 8), 0);
    EXPECT_EQ(std::wstring(small), L"same");
}

} // namespace
