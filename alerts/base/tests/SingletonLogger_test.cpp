#include "alertbase/FunctionTrace.h"
#include "alertbase/SingletonLogger.h"

#include "qvrtest/confighome.h"

using AlertConfigHome = qvrtest::ConfigHome;
using qvrtest::section;

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using Alert::SingletonLogger;

namespace {

struct Line {
    std::wstring component;
    int level;
    std::wstring text;
    std::thread::id thread;
};

std::mutex g_lock;
std::vector<Line> g_lines;
int g_created = 0;

// A logger server that records every line.
class RecordingServer : public plat::com::ComObject<IQVRLogger_CALDER> {
public:
    RecordingServer()
    {
        std::lock_guard<std::mutex> hold(g_lock);
        ++g_created;
    }
    HRESULT Init(const BSTR&, LONG, int) override { return S_OK; }
    HRESULT Log(const BSTR& comp, LogLevel level, const BSTR& text) override
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_lines.push_back({comp.str(), static_cast<int>(level), text.str(), std::this_thread::get_id()});
        return S_OK;
    }
    HRESULT GetTypeInfoCount(UINT* c) override
    {
        *c = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, plat::com::Variant*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
};

class AlertLogger : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::com::registerClass(CLSID_QVRLogger_CALDER, &plat::com::createObject<RecordingServer>);
        std::lock_guard<std::mutex> hold(g_lock);
        g_lines.clear();
        g_created = 0;
    }
    void TearDown() override
    {
        SingletonLogger::DestroyInstance();
        plat::com::unregisterClass(CLSID_QVRLogger_CALDER);
    }
    // The configuration with the given dolog flag and a settings file of this test.
    std::unique_ptr<AlertConfigHome> configure(const std::string& dolog)
    {
        std::filesystem::path settings = qvrtest::currentHome().root() / "logger.xml";
        std::ofstream(settings) << "<logger/>";
        return std::make_unique<AlertConfigHome>(
            section("Logger", "<alertlogsettings><dolog>" + dolog + "</dolog><settingfile>" +
                                  settings.string() + "</settingfile></alertlogsettings>"));
    }
    std::vector<Line> lines()
    {
        std::lock_guard<std::mutex> hold(g_lock);
        return g_lines;
    }
};

} // namespace

TEST_F(AlertLogger, OffCreatesNoServerAndWritesNothing)
{
    auto home = configure("0");
    SingletonLogger* logger = SingletonLogger::Instance();
    EXPECT_FALSE(logger->Initialize());
    EXPECT_FALSE(logger->Write(Alert::kAlertComponent, 4, L"x"));
    EXPECT_FALSE(logger->FunctionEntry(Alert::kAlertComponent, L"A"));
    EXPECT_EQ(g_created, 0);
    EXPECT_TRUE(lines().empty());
}

TEST_F(AlertLogger, LevelTextsAndComponentLength)
{
    auto home = configure("1");
    SingletonLogger* logger = SingletonLogger::Instance();
    ASSERT_TRUE(logger->Initialize());
    EXPECT_TRUE(logger->Log(Alert::kAlertComponent, 7, L"seven"));
    EXPECT_TRUE(logger->Log(Alert::kAlertComponent, 2, L"two"));
    EXPECT_TRUE(logger->Write(L"a.component.of.25.chars", 4, L"raw"));
    std::vector<Line> l = lines();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].text, L"LOG >> seven");
    EXPECT_EQ(l[0].level, 7);
    EXPECT_EQ(l[0].component, L"qvr.alertmodule");
    EXPECT_EQ(l[1].text, L"WARNING >> two");
    EXPECT_EQ(l[2].component, L"a.component.of.25.c");
    EXPECT_EQ(l[2].text, L"raw");
}

TEST_F(AlertLogger, UnbalancedExitWritesNothingAndKeepsTheStack)
{
    auto home = configure("1");
    SingletonLogger* logger = SingletonLogger::Instance();
    ASSERT_TRUE(logger->Initialize());
    const wchar_t* c = Alert::kAlertComponent;
    ASSERT_TRUE(logger->FunctionEntry(c, L"A"));
    ASSERT_TRUE(logger->FunctionEntry(c, L"B"));
    EXPECT_FALSE(logger->FunctionExit(c, L"A"));
    EXPECT_FALSE(logger->FunctionLog(c, L"A", L"m"));
    EXPECT_EQ(logger->OpenFunctions(), (std::deque<std::wstring>{L"A", L"B"}));
    EXPECT_TRUE(logger->FunctionLog(c, L"B", L"m"));
    EXPECT_TRUE(logger->FunctionExit(c, L"B"));
    EXPECT_TRUE(logger->FunctionExit(c, L"A"));
    EXPECT_FALSE(logger->FunctionExit(c, L"A"));
    std::vector<std::wstring> texts;
    for (const Line& line : lines()) {
        texts.push_back(line.text);
        EXPECT_EQ(line.level, 3);
    }
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"+A", L" +B", L"  B >> m", L" -B", L"-A"}));
}

// Each thread's trace is whole and indented by its own open functions only.
TEST_F(AlertLogger, TwoThreadsTracesStayWhole)
{
    auto home = configure("1");
    ASSERT_TRUE(SingletonLogger::Instance()->Initialize());
    auto work = [](const std::wstring& name) {
        for (int i = 0; i < 200; ++i) {
            Alert::FunctionTrace outer(name);
            Alert::FunctionTrace inner(name + L".inner");
            inner.Log(L"step");
        }
    };
    std::thread a(work, L"A");
    std::thread b(work, L"B");
    a.join();
    b.join();
    std::map<std::thread::id, std::vector<std::wstring>> byThread;
    for (const Line& line : lines())
        byThread[line.thread].push_back(line.text);
    ASSERT_EQ(byThread.size(), 2u);
    for (auto& [thread, texts] : byThread) {
        ASSERT_EQ(texts.size(), 1000u);
        std::wstring name = texts[0].substr(1);
        for (std::size_t i = 0; i < texts.size(); i += 5) {
            EXPECT_EQ(texts[i], L"+" + name);
            EXPECT_EQ(texts[i + 1], L" +" + name + L".inner");
            EXPECT_EQ(texts[i + 2], L"  " + name + L".inner >> step");
            EXPECT_EQ(texts[i + 3], L" -" + name + L".inner");
            EXPECT_EQ(texts[i + 4], L"-" + name);
        }
    }
    EXPECT_TRUE(SingletonLogger::Instance()->OpenFunctions().empty());
}
