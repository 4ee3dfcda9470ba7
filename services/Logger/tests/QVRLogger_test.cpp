// The logger class as a client reaches it: registered, created by its CLSID from the library.
#include "Logger/IQVRLogger_CALDER.h"

#include "plat/library.h"
#include "plat/path.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using InstallFunction = HRESULT (*)(BOOL, const wchar_t*);

// Loads the server library and registers it for the current user.
void registerForUser()
{
    // Kept loaded for the process, as the classes created from it are.
    static plat::SharedLibrary lib(QVR_LOGGER_LIBRARY);
    ASSERT_TRUE(lib.loaded()) << lib.error();
    auto install = lib.function<InstallFunction>("DllInstall");
    ASSERT_NE(install, nullptr) << lib.error();
    ASSERT_EQ(install(TRUE, L"USER"), S_OK);
}

std::wstring readLog(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return plat::fromUtf16LeBytes(ss.str());
}

} // namespace

TEST(QVRLogger, RegisteredForTheUserWithProgIdAndThreadingModel)
{
    registerForUser();
    std::wstring clsid = L"{93FF4EBE-57C2-4D64-BB32-683BD249FEA3}";
    plat::RegKey key;
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID\\" + clsid + L"\\InprocServer32"), 0);
    EXPECT_EQ(key.getString(L"ThreadingModel").value_or(L""), L"Free");
    EXPECT_EQ(plat::toPath(key.getString(L"").value_or(L"")).filename(), "QVR.Logger.so");
    plat::RegKey prog;
    ASSERT_EQ(prog.open(HKEY_CURRENT_USER, L"Software\\Classes\\QVRLogger.QVRLogger_CALDER\\CurVer"), 0);
    EXPECT_EQ(prog.getString(L"").value_or(L""), L"QVRLogger.QVRLogger_CALDER.1");
}

TEST(QVRLogger, InitOnceThenLogThroughTheConfiguredLevels)
{
    registerForUser();
    ComPtr<IQVRLogger_CALDER> logger;
    ASSERT_EQ(CoCreateInstance(CLSID_QVRLogger_CALDER, nullptr, CLSCTX_INPROC_SERVER, logger), S_OK);
    ComPtr<IQVRLogger_CALDER> aggregated;
    IUnknown* outer = logger.get();
    EXPECT_EQ(CoCreateInstance(CLSID_QVRLogger_CALDER, outer, CLSCTX_INPROC_SERVER, aggregated),
              CLASS_E_NOAGGREGATION);

    fs::path home = qvrtest::currentHome().root();
    fs::path cfg = home / "logger.xml";
    std::ofstream(cfg)
        << "<logger><logconfig><dolog>1</dolog><components>"
           "<component name=\"qvr.devio\" level=\"2\"/></components></logconfig>"
           "<appender><RollingFileAppender><path>"
        << (home / "logs").string()
        << "</path><format>^[COMP]^|^[LEVEL]^|^[MSG]^</format></RollingFileAppender></appender></logger>";
    EXPECT_EQ(logger->Log(L"qvr.devio", LL_CRITICAL, L"before init"), E_FAIL);
    ASSERT_EQ(logger->Init(plat::toWide(cfg), 10000, 1), S_OK);
    EXPECT_EQ(logger->Init(L"/elsewhere.xml", 10000, 1), E_FAIL);
    EXPECT_EQ(logger->Log(L"QVR.DevIO", LL_API, L"filtered"), E_FAIL);
    EXPECT_EQ(logger->Log(L"QVR.DevIO", LL_WARNING, L"written"), S_OK);
    EXPECT_EQ(logger->Log(BSTR(nullptr), LL_CRITICAL, BSTR(nullptr)), S_OK);
    std::wstring text = readLog(home / "logs" / "CommonLog.log");
    EXPECT_NE(text.find(L" QVR.DevIO|WARNING|written\r\n"), std::wstring::npos) << plat::toUtf8(text);
    EXPECT_NE(text.find(L" |CRITICAL|\r\n"), std::wstring::npos);
    EXPECT_EQ(text.find(L"filtered"), std::wstring::npos);
}
