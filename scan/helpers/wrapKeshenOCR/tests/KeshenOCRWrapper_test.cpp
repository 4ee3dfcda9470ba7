// The Keshen OCR wrappers over the Lunet engine on Tesseract: a rendered A4 page into each output
// format, the states of the engine worker as one table, the records handed to the engine, a
// release during a job, a missing engine library and missing language data, and the registration.
#include "EngineTestSupport.h"
#include "OcrPage.h"

#include "plat/library.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "wrapKeshenOCR/wrapKeshenOCRLib.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using scanframe::test::createFrom;

namespace {

const plat::SharedLibrary& library()
{
    static plat::SharedLibrary lib(QVR_WRAPKESHENOCR);
    return lib;
}

// The page the jobs of a test read, drawn once per test folder.
fs::path page()
{
    const fs::path p = qvrtest::currentHome().root() / "page.png";
    if (!fs::exists(p))
        ocrtest::drawPage(p);
    return p;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A SAFEARRAY of the paths.
SAFEARRAY pathArray(const std::vector<fs::path>& paths)
{
    SAFEARRAY array(VT_BSTR, 0);
    for (const fs::path& p : paths)
        array.append(VARIANT(plat::fromUtf8(p.string())));
    return array;
}

// Sets the engine's test setting while it lives.
struct TestSetting {
    explicit TestSetting(const char* value) { ::setenv("LUNET_TEST", value, 1); }
    ~TestSetting() { ::unsetenv("LUNET_TEST"); }
};

// Polls as the scan processor does, until 100 or the limit; the last value and result.
std::pair<LONG, HRESULT> pollToEnd(IKeshenOCRWrapper* w, std::vector<LONG>* seen = nullptr)
{
    LONG percent = 0;
    HRESULT hr = S_OK;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < end) {
        hr = w->GetProgressPercent(&percent);
        if (seen)
            seen->push_back(percent);
        if (percent >= 100)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {percent, hr};
}

class KeshenTest : public ::testing::Test {
protected:
    // A ready wrapper with InitOCR done for the format.
    ComPtr<IKeshenOCRWrapper> ready(LONG format)
    {
        auto w = createFrom<IKeshenOCRWrapper>(library(), CLSID_KeshenOCRWrapper);
        EXPECT_TRUE(w);
        if (w) {
            EXPECT_EQ(w->InitOCR(format, KESHEN_LANGUAGE_ENGLISH), S_OK);
        }
        return w;
    }
    // Runs one job of the test page into the output and waits for its end.
    HRESULT run(IKeshenOCRWrapper* w, const fs::path& output, std::vector<LONG>* seen = nullptr)
    {
        EXPECT_EQ(w->SetOutputFilename(BSTR(plat::fromUtf8(output.string()))), S_OK);
        SAFEARRAY array = pathArray({page()});
        SAFEARRAY* p = &array;
        if (HRESULT hr = w->StartOCR(1, &p); FAILED(hr))
            return hr;
        return pollToEnd(w, seen).second;
    }

    qvrtest::ScopedFakeClock clock_;
    fs::path dir_ = qvrtest::currentHome().root();
};

} // namespace

TEST_F(KeshenTest, ARenderedPageGoesIntoEachFormat)
{
    struct Case {
        LONG format;
        const char* name;
    };
    for (const Case& c : {Case{KESHEN_FORMAT_TEXT, "page.txt"}, Case{KESHEN_FORMAT_PDF, "page.pdf"},
                          Case{KESHEN_FORMAT_HTML, "page.html"}, Case{KESHEN_FORMAT_CSV, "page.csv"},
                          Case{KESHEN_FORMAT_RTF, "page.rtf"}}) {
        SCOPED_TRACE(c.name);
        auto w = ready(c.format);
        ASSERT_TRUE(w);
        std::vector<LONG> seen;
        ASSERT_EQ(run(w.get(), dir_ / c.name, &seen), S_OK);
        EXPECT_EQ(seen.back(), 100);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        std::string text = readFile(dir_ / c.name);
        if (c.format == KESHEN_FORMAT_PDF) {
            EXPECT_EQ(text.rfind("%PDF", 0), 0u);
            const fs::path out = dir_ / "pdftotext.txt";
            const std::string command = "pdftotext '" + (dir_ / c.name).string() + "' '" + out.string() + "'";
            ASSERT_EQ(std::system(command.c_str()), 0);
            text = readFile(out);
        }
        for (const char* word : {"invoice", "foxes", "seventeen"})
            EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text.substr(0, 400);
        if (c.format == KESHEN_FORMAT_CSV) {
            EXPECT_EQ(text.rfind("page,left,top,right,bottom,confidence,text\r\n1,", 0), 0u);
        }
        if (c.format == KESHEN_FORMAT_RTF) {
            EXPECT_EQ(text.rfind("{\\rtf1", 0), 0u);
        }
        if (c.format == KESHEN_FORMAT_HTML) {
            EXPECT_NE(text.find("ocrx_word"), std::string::npos);
        }
        EXPECT_FALSE(fs::exists(dir_ / (std::string(c.name) + ".part")));
    }
}

TEST_F(KeshenTest, TheWorkersStatesAsTheCallerSeesThem)
{
    auto w = createFrom<IKeshenOCRWrapper>(library(), CLSID_KeshenOCRWrapper);
    ASSERT_TRUE(w);
    SAFEARRAY one = pathArray({page()});
    SAFEARRAY* p = &one;
    // No InitOCR yet: no job; the engine's progress before any job.
    EXPECT_EQ(w->StartOCR(1, &p), E_FAIL);
    LONG percent = -1;
    EXPECT_EQ(w->GetProgressPercent(&percent), S_OK);
    EXPECT_EQ(percent, 0);

    struct WordCase {
        const char* setting;
        unsigned char supported;
        HRESULT hr, initWord, initRtf;
    };
    for (const WordCase& c :
         {WordCase{"word=40", 0, S_OK, E_FAIL, S_OK}, WordCase{"word=7", 0, S_FALSE, E_FAIL, S_OK},
          WordCase{"word=0", 1, S_OK, S_OK, S_OK}}) {
        TestSetting setting(c.setting);
        unsigned char supported = 9;
        EXPECT_EQ(w->IsWordOutputSupported(&supported), c.hr) << c.setting;
        EXPECT_EQ(supported, c.supported) << c.setting;
        EXPECT_EQ(w->InitOCR(KESHEN_FORMAT_WORD, KESHEN_LANGUAGE_ENGLISH), c.initWord) << c.setting;
        EXPECT_EQ(w->InitOCR(KESHEN_FORMAT_RTF, KESHEN_LANGUAGE_ENGLISH), c.initRtf) << c.setting;
    }
    // A language the engine does not know, and one whose data is not installed.
    EXPECT_EQ(w->InitOCR(KESHEN_FORMAT_TEXT, 31), E_FAIL);
    EXPECT_EQ(w->InitOCR(KESHEN_FORMAT_TEXT, 0), E_FAIL);

    // More files than the array holds: refused, and the corrected call runs.
    ASSERT_EQ(w->InitOCR(KESHEN_FORMAT_TEXT, KESHEN_LANGUAGE_ENGLISH), S_OK);
    EXPECT_EQ(w->StartOCR(2, &p), E_FAIL);
    EXPECT_EQ(w->StartOCR(0, &p), E_FAIL);
    SAFEARRAY numbers(VT_I4, 1);
    SAFEARRAY* n = &numbers;
    EXPECT_EQ(w->StartOCR(1, &n), E_FAIL);
    {
        // A running job: InitOCR, StartOCR and the file name wait for its end.
        TestSetting slow("job=slow:400");
        EXPECT_EQ(w->SetOutputFilename(BSTR(plat::fromUtf8((dir_ / "states.txt").string()))), S_OK);
        ASSERT_EQ(w->StartOCR(1, &p), S_OK);
        EXPECT_EQ(w->InitOCR(KESHEN_FORMAT_PDF, KESHEN_LANGUAGE_ENGLISH), S_FALSE);
        EXPECT_EQ(w->StartOCR(1, &p), E_FAIL);
        EXPECT_EQ(w->SetOutputFilename(BSTR(L"elsewhere.txt")), S_FALSE);
        EXPECT_EQ(pollToEnd(w.get()), std::make_pair(LONG{100}, S_OK));
        EXPECT_TRUE(fs::exists(dir_ / "states.txt"));
        EXPECT_FALSE(fs::exists("elsewhere.txt"));
    }
    {
        // A job the engine fails reads as 100 with E_FAIL until the next InitOCR.
        TestSetting fail("job=fail");
        ASSERT_EQ(w->StartOCR(1, &p), S_OK);
        EXPECT_EQ(pollToEnd(w.get()), std::make_pair(LONG{100}, E_FAIL));
        EXPECT_EQ(w->InitOCR(KESHEN_FORMAT_TEXT, KESHEN_LANGUAGE_ENGLISH), S_OK);
        EXPECT_EQ(w->GetProgressPercent(&percent), S_OK);
    }
    {
        // A cancelled job ends early and leaves no document.
        TestSetting slow("job=slow:60000");
        EXPECT_EQ(w->SetOutputFilename(BSTR(plat::fromUtf8((dir_ / "cancelled.txt").string()))), S_OK);
        ASSERT_EQ(w->StartOCR(1, &p), S_OK);
        EXPECT_EQ(w->CancelOCR(), S_OK);
        EXPECT_EQ(pollToEnd(w.get()), std::make_pair(LONG{100}, E_FAIL));
        EXPECT_FALSE(fs::exists(dir_ / "cancelled.txt"));
    }
}

TEST_F(KeshenTest, AReleaseDuringAJobStopsAndJoinsIt)
{
    TestSetting slow("job=slow:60000");
    auto w = ready(KESHEN_FORMAT_TEXT);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->SetOutputFilename(BSTR(plat::fromUtf8((dir_ / "released.txt").string()))), S_OK);
    SAFEARRAY array = pathArray({page()});
    SAFEARRAY* p = &array;
    ASSERT_EQ(w->StartOCR(1, &p), S_OK);
    const auto start = std::chrono::steady_clock::now();
    w = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_FALSE(fs::exists(dir_ / "released.txt"));
}

// The wait beside the interfaces ends with the job, not at its limit; under the real clock.
TEST_F(KeshenTest, TheWaitForTheJobEndsWithIt)
{
    auto w = ready(KESHEN_FORMAT_TEXT);
    ASSERT_TRUE(w);
    ComPtr<IKeshenOCRWait> wait;
    ASSERT_EQ(w->QueryInterface(IKeshenOCRWait::iid, wait.putVoid()), S_OK);
    EXPECT_EQ(wait->WaitOCR(0), S_OK);
    const std::shared_ptr<plat::Clock> fake = plat::setClock(nullptr);
    SAFEARRAY array = pathArray({page()});
    SAFEARRAY* p = &array;
    {
        TestSetting slow("job=slow:60000");
        EXPECT_EQ(w->SetOutputFilename(BSTR(plat::fromUtf8((dir_ / "waited.txt").string()))), S_OK);
        ASSERT_EQ(w->StartOCR(1, &p), S_OK);
        EXPECT_EQ(wait->WaitOCR(20), S_FALSE);
        EXPECT_EQ(w->CancelOCR(), S_OK);
        EXPECT_EQ(wait->WaitOCR(60000), S_OK);
    }
    {
        TestSetting slow("job=slow:200");
        ASSERT_EQ(w->StartOCR(1, &p), S_OK);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(wait->WaitOCR(60000), S_OK);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        LONG percent = 0;
        EXPECT_EQ(w->GetProgressPercent(&percent), S_OK);
        EXPECT_EQ(percent, 100);
        EXPECT_TRUE(fs::exists(dir_ / "waited.txt"));
    }
    plat::setClock(fake);
}

TEST_F(KeshenTest, WithoutLanguageDataTheObjectHasNoEngine)
{
    const fs::path empty = dir_ / "no-tessdata";
    fs::create_directories(empty);
    ::setenv("LUNET_TESSDATA", empty.c_str(), 1);
    testing::internal::CaptureStdout();
    auto w = createFrom<IKeshenOCRWrapper>(library(), CLSID_KeshenOCRWrapper);
    ::unsetenv("LUNET_TESSDATA");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Fail");
    ASSERT_TRUE(w);
    LONG percent = 7;
    EXPECT_EQ(w->InitOCR(KESHEN_FORMAT_TEXT, KESHEN_LANGUAGE_ENGLISH), S_FALSE);
    SAFEARRAY array = pathArray({page()});
    SAFEARRAY* p = &array;
    EXPECT_EQ(w->StartOCR(1, &p), E_FAIL);
    EXPECT_EQ(w->GetProgressPercent(&percent), S_FALSE);
    EXPECT_EQ(percent, 7);
    EXPECT_EQ(w->CancelOCR(), S_FALSE);
    unsigned char supported = 9;
    EXPECT_EQ(w->IsWordOutputSupported(&supported), S_OK);
    EXPECT_EQ(supported, 0);
}

TEST_F(KeshenTest, WithoutTheEngineLibraryThereIsNoObject)
{
    // A process that has the engine library loaded already finds it: the check runs in a new one.
    if (void* loaded = ::dlopen("libLunet_DLL.so", RTLD_NOW | RTLD_NOLOAD)) {
        ::dlclose(loaded);
        const std::string filter = "--gtest_filter=KeshenTest.WithoutTheEngineLibraryThereIsNoObject";
        char* argv[] = {const_cast<char*>("self"), const_cast<char*>(filter.c_str()), nullptr};
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environ), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return;
    }
    plat::SharedLibrary alone;
    EXPECT_FALSE(alone.load(QVR_WRAPKESHENOCR_ALONE));
    EXPECT_NE(alone.error().find("Lunet_DLL"), std::string::npos) << alone.error();
}

TEST_F(KeshenTest, LateBoundCallsAndTheRegisteredRows)
{
    auto second = createFrom<IKeshenOCRWrapper2>(library(), CLSID_KeshenOCRWrapper2);
    ASSERT_TRUE(second);
    ComPtr<IKeshenOCRWrapper> first;
    EXPECT_EQ(second->QueryInterface(IID_IKeshenOCRWrapper, first.putVoid()), E_NOINTERFACE);
    EXPECT_EQ(second->SetJPEGCompression(40), S_OK);

    auto w = createFrom<IDispatch>(library(), CLSID_KeshenOCRWrapper);
    ASSERT_TRUE(w);
    auto call = [&](const wchar_t* name, std::vector<VARIANT> args, VARIANT* result) {
        DISPID id = DISPID_UNKNOWN;
        const wchar_t* names[] = {name};
        EXPECT_EQ(w->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
        std::reverse(args.begin(), args.end());
        DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        return w->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
    };
    VARIANT result;
    EXPECT_EQ(call(L"IsWordOutputSupported", {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_UI1);
    EXPECT_EQ(call(L"InitOCR", {VARIANT(LONG{4}), VARIANT(LONG{6})}, nullptr), S_OK);
    EXPECT_EQ(call(L"SetOutputFilename", {VARIANT(plat::fromUtf8((dir_ / "late.txt").string()))}, nullptr),
              S_OK);
    EXPECT_EQ(call(L"StartOCR", {VARIANT(LONG{1}), VARIANT(pathArray({page()}))}, nullptr), S_OK);
    LONG percent = 0;
    for (int i = 0; i < 6000 && percent < 100; ++i) {
        EXPECT_EQ(call(L"GetProgressPercent", {}, &result), S_OK);
        percent = result.lVal;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(percent, 100);
    EXPECT_NE(readFile(dir_ / "late.txt").find("foxes"), std::string::npos);

    using RegisterFn = HRESULT (*)();
    ASSERT_EQ(library().function<RegisterFn>("DllRegisterServer")(), S_OK);
    struct Row {
        const wchar_t* progId;
        CLSID clsid;
        const wchar_t* description;
        bool apartment;
    };
    for (const Row& r : {Row{L"CALDER.KeshenOCRWrapper", CLSID_KeshenOCRWrapper,
                             L"CALDER OCR Software KeshenOCRWrapper Class", true},
                         Row{L"CALDER.KeshenOCRWrapper2", CLSID_KeshenOCRWrapper2,
                             L"CALDER OCR Software KeshenOCRWrapper2 Class", false}}) {
        CLSID found{};
        EXPECT_EQ(CLSIDFromProgID(r.progId, &found), S_OK);
        EXPECT_EQ(found, r.clsid);
        EXPECT_EQ(CLSIDFromProgID((std::wstring(r.progId) + L".1").c_str(), &found), S_OK);
        const std::wstring key = L"CLSID\\" + plat::com::formatGuid(r.clsid);
        plat::RegKey cls;
        ASSERT_EQ(cls.open(HKEY_CLASSES_ROOT, key, KEY_READ), ERROR_SUCCESS);
        EXPECT_EQ(cls.getString(L""), r.description);
        plat::RegKey server;
        ASSERT_EQ(server.open(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", KEY_READ), ERROR_SUCCESS);
        EXPECT_EQ(server.getString(L"ThreadingModel").has_value(), r.apartment);
        plat::RegKey lib;
        ASSERT_EQ(lib.open(HKEY_CLASSES_ROOT, key + L"\\TypeLib", KEY_READ), ERROR_SUCCESS);
        EXPECT_EQ(lib.getString(L""), plat::com::formatGuid(LIBID_wrapKeshenOCRLib));
    }
    plat::RegKey app;
    ASSERT_EQ(app.open(HKEY_CLASSES_ROOT, L"AppID\\" + plat::com::formatGuid(APPID_wrapKeshenOCR), KEY_READ),
              ERROR_SUCCESS);
    EXPECT_EQ(app.getString(L""), L"CALDER OCR Software wrapKeshenOCR");
    // Creation through the registry, and aggregation refused.
    ComPtr<IKeshenOCRWrapper> created;
    EXPECT_EQ(CoCreateInstance(CLSID_KeshenOCRWrapper, nullptr, CLSCTX_SERVER, created), S_OK);
    ComPtr<IUnknown> outer(created.get());
    ComPtr<IUnknown> inner;
    EXPECT_EQ(
        CoCreateInstance(CLSID_KeshenOCRWrapper, outer.get(), CLSCTX_SERVER, IID_IUnknown, inner.putVoid()),
        CLASS_E_NOAGGREGATION);
}
