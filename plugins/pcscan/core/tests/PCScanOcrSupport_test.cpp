// The OCR format types of the configuration and the engines found, through the process-wide object.
#include "pcscan/PCScanOcrSupport.h"

#include "pcscan_fixture.h"
#include "wrapKeshenOCR/wrapKeshenOCRLib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A Keshen wrapper that reports the Word output it was given.
class FakeKeshen : public plat::com::ComObject<IKeshenOCRWrapper> {
public:
    static inline unsigned char word = 0;
    // Not used by the probe.
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    // Not used by the probe.
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Not used by the probe.
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Not used by the probe.
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, plat::com::Variant*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    // Not used by the probe.
    HRESULT InitOCR(LONG, LONG) override { return E_NOTIMPL; }
    // Not used by the probe.
    HRESULT StartOCR(LONG, SAFEARRAY**) override { return E_NOTIMPL; }
    // Not used by the probe.
    HRESULT SetOutputFilename(const BSTR&) override { return E_NOTIMPL; }
    // Not used by the probe.
    HRESULT GetProgressPercent(LONG*) override { return E_NOTIMPL; }
    // Not used by the probe.
    HRESULT CancelOCR() override { return E_NOTIMPL; }
    // The configured answer.
    HRESULT IsWordOutputSupported(unsigned char* supported) override
    {
        *supported = word;
        return S_OK;
    }
};

const std::wstring kTypes =
    L"<ocrformattypes><!-- <type id=\"GONE\">x</type> --><group>"
    L"<type id=\"OCR_TXT\">Text</type>\n<type id=\"OCR_DOC\">Word <b>document</b></type>"
    L"<type>Nameless</type></group></ocrformattypes>";

// A folder of the test's own, emptied.
fs::path OwnFolder(const char* name)
{
    const fs::path dir = fs::temp_directory_path() / ("pcscan-ocr-" + std::to_string(getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Loads the object from a configuration with these values.
PCScanOcrSupport* Loaded(pcscantest::ShippedConfig& config, const std::wstring& keshen,
                         const std::wstring& types)
{
    config.overrides[L"pcscandata/keshenocrsupport"] = keshen;
    config.overrides[L"pcscandata/ocrformattypes"] = types;
    config.overrides[L"pcscandata/keshenocrformattypes"] = types;
    PCScanOcrSupport* ocr = PCScanOcrSupport::Instance();
    ocr->SetConfig(&config);
    ocr->Load();
    return ocr;
}

} // namespace

TEST(PCScanOcrSupport, FormatTypesOfTheConfiguration)
{
    pcscantest::ShippedConfig config;
    PCScanOcrSupport* ocr = Loaded(config, L"<keshenocrsupport>0</keshenocrsupport>", kTypes);
    EXPECT_FALSE(ocr->IsKeshenConfigured());
    std::map<std::wstring, std::wstring> map{{L"OLD", L"old"}};
    ocr->FillFormatMap(map);
    const std::map<std::wstring, std::wstring> expected{
        {L"OCR_TXT", L"Text"}, {L"OCR_DOC", L"Word <b>document</b>"}, {L"", L"Nameless"}};
    EXPECT_EQ(map, expected);
    EXPECT_EQ(ocr->TypeListText(),
              L"<type id=\"OCR_TXT\">Text</type><type id=\"OCR_DOC\">Word <b>document</b></type>"
              L"<type>Nameless</type>");
    EXPECT_TRUE(ocr->ContainsFormat(L"OCR_TXT"));
    EXPECT_FALSE(ocr->ContainsFormat(L"ocr_txt"));
    EXPECT_FALSE(ocr->ContainsFormat(L"GONE"));

    // Values that select nothing, or give nothing.
    for (const wchar_t* types : {L"", L"<ocrformattypes><type id=\"A\">", L"<ocrformattypes/>"}) {
        SCOPED_TRACE(types);
        ocr = Loaded(config, L"<keshenocrsupport>1</keshenocrsupport>", types);
        EXPECT_TRUE(ocr->IsKeshenConfigured());
        ocr->FillFormatMap(map);
        EXPECT_TRUE(map.empty());
        EXPECT_TRUE(ocr->TypeListText().empty());
    }
    for (const wchar_t* keshen : {L"", L"<keshenocrsupport>1", L"<keshenocrsupport>11</keshenocrsupport>"}) {
        SCOPED_TRACE(keshen);
        EXPECT_FALSE(Loaded(config, keshen, kTypes)->IsKeshenConfigured());
    }
}

TEST(PCScanOcrSupport, RemoveDocTypesKeepsTheOthersInOrder)
{
    std::wstring text = L"<type id=\"OCR_DOC\">Word</type><type id=\"OCR_TXT\">Text</type>"
                        L"<type id=\"OCR_doc\">lower</type>";
    PCScanOcrSupport::RemoveDocTypes(text);
    EXPECT_EQ(text, L"<type id=\"OCR_TXT\">Text</type><type id=\"OCR_doc\">lower</type>");
    std::wstring broken = L"<type id=\"OCR_DOC\">";
    PCScanOcrSupport::RemoveDocTypes(broken);
    EXPECT_EQ(broken, L"<type id=\"OCR_DOC\">");
}

TEST(PCScanOcrSupport, EnginesFound)
{
    const fs::path emptyTessdata = OwnFolder("tessdata");
    const fs::path programFiles = OwnFolder("programs");
    setenv("QVR_PROGRAM_FILES_DIR", programFiles.c_str(), 1);
    pcscantest::ShippedConfig config;

    // The Keshen engine selected: unregistered, then with and without Word output.
    PCScanOcrSupport* ocr = Loaded(config, L"<keshenocrsupport>1</keshenocrsupport>", kTypes);
    EXPECT_FALSE(ocr->IsOcrAvailable());
    EXPECT_FALSE(ocr->IsEnginePresent());
    ASSERT_TRUE(plat::com::registerClass(CLSID_KeshenOCRWrapper, plat::com::createObject<FakeKeshen>));
    for (unsigned char word : {0, 1}) {
        FakeKeshen::word = word;
        EXPECT_TRUE(ocr->IsOcrAvailable());
        EXPECT_TRUE(ocr->IsEnginePresent());
        EXPECT_EQ(ocr->IsWordOutputSupported(), word == 1);
    }
    plat::com::unregisterClass(CLSID_KeshenOCRWrapper);

    // Not selected: Tesseract with its installed data, without data, and only the wrapper file.
    ocr = Loaded(config, L"", kTypes);
    unsetenv("TESSDATA_PREFIX");
    EXPECT_TRUE(ocr->IsOcrAvailable()) << "Tesseract with its English data";
    setenv("TESSDATA_PREFIX", emptyTessdata.c_str(), 1);
    EXPECT_FALSE(ocr->IsOcrAvailable());
    fs::create_directories(programFiles / "Common Files" / "IDRS");
    std::ofstream(programFiles / "Common Files" / "IDRS" / "IdrsOCRWrapper.dll") << "x";
    EXPECT_TRUE(ocr->IsOcrAvailable());
    unsetenv("TESSDATA_PREFIX");
    unsetenv("QVR_PROGRAM_FILES_DIR");
    fs::remove_all(programFiles.parent_path());
}

TEST(PCScanOcrSupport, ThePagesFormatListEndsWithTheOfferedTypes)
{
    pcscantest::TestUIManager ui;
    const std::wstring types = L"<keshenocrformattypes><type id=\"OCR_TXT\">Text</type>"
                               L"<type id=\"OCR_DOC\">Word</type></keshenocrformattypes>";
    ui.config.overrides[L"pcscandata/keshenocrsupport"] = L"<keshenocrsupport>1</keshenocrsupport>";
    ui.config.overrides[L"pcscandata/keshenocrformattypes"] = types;
    ScanProfileMgr* mgr = pcscantest::freshManager(ui, "none.xml");
    PCScanOcrSupport* ocr = PCScanOcrSupport::Instance();
    ocr->SetConfig(&ui.config);
    ocr->Load();
    // No engine: the device's list as it is.
    EXPECT_EQ(mgr->GetPageImageFormatTypes(), L"<imageformattypes/>");
    ASSERT_TRUE(plat::com::registerClass(CLSID_KeshenOCRWrapper, plat::com::createObject<FakeKeshen>));
    FakeKeshen::word = 0;
    EXPECT_EQ(mgr->GetPageImageFormatTypes(),
              L"<imageformattypes><type id=\"OCR_TXT\">Text</type></imageformattypes>");
    FakeKeshen::word = 1;
    EXPECT_EQ(mgr->GetPageImageFormatTypes(), L"<imageformattypes><type id=\"OCR_TXT\">Text</type><type "
                                              L"id=\"OCR_DOC\">Word</type></imageformattypes>");
    // A device's own formats come first.
    mgr = pcscantest::freshManager(ui, "flatbed.xml");
    const std::wstring list = mgr->GetPageImageFormatTypes();
    const std::wstring tail =
        L"<type id=\"OCR_TXT\">Text</type><type id=\"OCR_DOC\">Word</type></imageformattypes>";
    EXPECT_EQ(list.find(L"<imageformattypes><type id=\"FORMAT_"), 0u) << list;
    ASSERT_GT(list.size(), tail.size());
    EXPECT_EQ(list.substr(list.size() - tail.size()), tail);
    plat::com::unregisterClass(CLSID_KeshenOCRWrapper);
    ScanProfileMgr::DestroyInstance();
}
