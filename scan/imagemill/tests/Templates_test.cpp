// Templates beside a copy of ImageMill.so: the paper check and a capability query run the files
// that lie beside the library the object came from.
#include "EngineTestSupport.h"
#include "EventSink.h"
#include "imagemill/ImageMillLib.h"

#include "plat/com_connection.h"
#include "plat/library.h"
#include "qvrtest/sanelab.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>("imagemill_engine_tests"), nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

} // namespace

TEST(Templates, BesideTheLibrary)
{
    app();
    static plat::SharedLibrary broker(QVR_PICTORBROKER);
    using InstallFn = HRESULT (*)(BOOL, const wchar_t*);
    ASSERT_EQ(broker.function<InstallFn>("DllInstall")(TRUE, L"user"), S_OK);
    scanframe::test::LibraryCopy copy(QVR_IMAGEMILL, "ImageMill.so");
    ComPtr<IKiln2> kiln = scanframe::test::createFrom<IKiln2>(copy.lib, CLSID_Kiln);
    ASSERT_TRUE(kiln);
    ASSERT_EQ(kiln->Initialize(), S_OK);
    ASSERT_EQ(kiln->SetAppKey(L"HKCU\\Scan"), S_OK);
    // No template beside the library: the check and the query fail instead of running another script.
    EXPECT_EQ(kiln->CheckPaperLoaded(), E_FAIL);
    EXPECT_EQ(kiln->Start(Kiln::Action_GetCaps), E_FAIL);

    std::ofstream(copy.dir / "CheckPaper.lua") << "--@@completion DONE\r\nprint('key ' .. ${AppKey})\r\n"
                                                  "print('Paper LOADED') print('DONE:OK')\r\n";
    EXPECT_EQ(kiln->CheckPaperLoaded(), S_OK);
    std::ofstream(copy.dir / "CheckPaper.lua")
        << "--@@completion DONE\nprint('Paper EMPTY') print('DONE:OK')\n";
    EXPECT_EQ(kiln->CheckPaperLoaded(), S_FALSE);

    std::ofstream(copy.dir / "GetCaps.lua") << "--@@completion DONE\nprint('#RES#Scanners#~1#Name#Model A')\n"
                                               "print('#RES#Pars#Resolution#300') print('DONE:OK')\n";
    auto sink = plat::com::makeObject<scanframe::test::EventSink>(DIID__IKilnEvents);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(kiln.as<IConnectionPointContainer>()->FindConnectionPoint(DIID__IKilnEvents, point.put()),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink.get(), &cookie), S_OK);
    ASSERT_EQ(kiln->Start(Kiln::Action_GetCaps), S_OK);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sink->calls(Kiln::DISPID_GET_CAPS).empty() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    auto got = sink->calls(Kiln::DISPID_GET_CAPS);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].args[4].lVal, S_OK);
    ComPtr<IPropertyBag> pars;
    ASSERT_EQ(kiln->GetScanParams(pars.put()), S_OK);
    VARIANT prefix;
    pars->Read(L"FileNamePrefix", &prefix, nullptr);
    EXPECT_EQ(prefix.bstrVal, L"tmp");
    // Idle again: a second query is accepted.
    EXPECT_EQ(kiln->Start(Kiln::Action_GetCaps), S_OK);
    until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sink->calls(Kiln::DISPID_GET_CAPS).size() < 2 && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(sink->calls(Kiln::DISPID_GET_CAPS).size(), 2u);
    point->Unadvise(cookie);
    EXPECT_EQ(kiln->Terminate(), S_OK);
}

TEST(Templates, OursAskTheTestBackend)
{
    if (!qvrtest::SaneLab::available())
        GTEST_SKIP() << "SANE's test backend is not installed";
    app();
    qvrtest::SaneLab lab;
    ::setenv("PICTOR_SANE_SHEETS", "2", 1);
    static plat::SharedLibrary broker(QVR_PICTORBROKER);
    using InstallFn = HRESULT (*)(BOOL, const wchar_t*);
    ASSERT_EQ(broker.function<InstallFn>("DllInstall")(TRUE, L"user"), S_OK);
    scanframe::test::LibraryCopy copy(QVR_IMAGEMILL, "ImageMill.so");
    for (const char* name : {"GetCaps.lua", "CheckPaper.lua"})
        std::filesystem::copy_file(std::filesystem::path(QVR_IMAGEMILL_TEMPLATES) / name, copy.dir / name);
    ComPtr<IKiln2> kiln = scanframe::test::createFrom<IKiln2>(copy.lib, CLSID_Kiln);
    ASSERT_TRUE(kiln);
    ASSERT_EQ(kiln->Initialize(), S_OK);
    ASSERT_EQ(kiln->SetAppKey(L"HKCU\\Software\\TavS2PC2\\0001"), S_OK);
    EXPECT_EQ(kiln->CheckPaperLoaded(), S_OK);

    auto sink = plat::com::makeObject<scanframe::test::EventSink>(DIID__IKilnEvents);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(kiln.as<IConnectionPointContainer>()->FindConnectionPoint(DIID__IKilnEvents, point.put()),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink.get(), &cookie), S_OK);
    ASSERT_EQ(kiln->Start(Kiln::Action_GetCaps), S_OK);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (sink->calls(Kiln::DISPID_GET_CAPS).empty() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    auto got = sink->calls(Kiln::DISPID_GET_CAPS);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].args[4].lVal, S_OK);
    ComPtr<IPropertyBag> pars;
    ASSERT_EQ(kiln->GetScanParams(pars.put()), S_OK);
    VARIANT prefix, preview, resolution;
    pars->Read(L"FileNamePrefix", &prefix, nullptr);
    pars->Read(L"Preview", &preview, nullptr);
    pars->Read(L"Resolution", &resolution, nullptr);
    EXPECT_EQ(prefix.bstrVal, L"tmp");
    EXPECT_EQ(preview.bstrVal, L"false");
    EXPECT_EQ(resolution.bstrVal, L"300");
    point->Unadvise(cookie);
    EXPECT_EQ(kiln->Terminate(), S_OK);
    ::unsetenv("PICTOR_SANE_SHEETS");
}
