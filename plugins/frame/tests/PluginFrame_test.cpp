#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ILogger.h"
#include "plat/library.h"
#include "qvrtest/fakeuimanager.h"
#include "uimanager/ILogicClass.h"

namespace {

using qvrtest::FakeUIManager;

// Keeps every call as one line "<kind> <component> <function>[ <text>]".
class Lines : public ILogger {
public:
    std::vector<std::wstring> lines;
    bool Write(const LogComponent* c, int, const std::wstring& t) override { return add(L"write", c, t); }
    bool Log(const LogComponent* c, int, const std::wstring& t) override { return add(L"log", c, t); }
    bool FunctionEntry(const LogComponent* c, const std::wstring& f) override { return add(L"+", c, f); }
    bool FunctionExit(const LogComponent* c, const std::wstring& f) override { return add(L"-", c, f); }
    bool FunctionLog(const LogComponent* c, const std::wstring& f, const std::wstring& t) override
    {
        return add(L">>", c, f + L" " + t);
    }

private:
    bool add(const wchar_t* kind, const LogComponent* c, const std::wstring& text)
    {
        lines.push_back(std::wstring(kind) + L" " + (c ? *c : L"") + L" " + text);
        return true;
    }
};

// The test plug-in loaded and initialised with a fake UI manager.
struct Loaded {
    explicit Loaded(IUIManager* manager)
    {
        EXPECT_TRUE(library.load(QVR_FRAME_TEST_PLUGIN)) << library.error();
        init = library.function<InitLibFunction>("InitLib");
        uninit = library.function<UnInitLibFunction>("UnInitLib");
        EXPECT_TRUE(init && uninit);
        EXPECT_EQ(init(manager), 0);
    }
    ~Loaded()
    {
        if (uninit)
            uninit();
    }
    plat::SharedLibrary library;
    InitLibFunction init = nullptr;
    UnInitLibFunction uninit = nullptr;
};

// One event through the class registered as "frametest", as the UI manager hands it on.
std::wstring event(FakeUIManager& ui, const wchar_t* control, const wchar_t* name, const wchar_t* data = L"")
{
    std::vector<wchar_t> answer(10240, 0);
    EXPECT_EQ(ui.classes.at(L"frametest")->OnEvent(control, name, data, answer.data()), 1);
    return answer.data();
}

} // namespace

TEST(PluginFrame, RegistersItsScreensLowerCasedAndUnInitLibLeavesNone)
{
    FakeUIManager ui;
    {
        Loaded plugin(&ui);
        EXPECT_EQ(ui.calls, (std::vector<std::wstring>{L"+frametest", L"+frametest.second"}));
        EXPECT_EQ(ui.classes.size(), 2u);
        plugin.uninit();
        plugin.uninit = nullptr;
    }
    EXPECT_TRUE(ui.classes.empty());
    EXPECT_EQ(ui.calls, (std::vector<std::wstring>{L"+frametest", L"+frametest.second", L"-frametest",
                                                   L"-frametest.second"}));
}

TEST(PluginFrame, EventKeysLowerOnlyAToZAndUnknownKeysAnswerNothing)
{
    FakeUIManager ui;
    Loaded plugin(&ui);
    struct Case {
        const wchar_t* control;
        const wchar_t* name;
        const wchar_t* answer;
    };
    const Case cases[] = {
        {L"frametest.save", L"onclick", L"saved:d"},
        {L"FrameTest.SAVE", L"OnClick", L"saved:d"},
        {L"frametest", L"save.onclick", L"saved:d"}, // a control id without its own dot
        {L"frametest.DeleteAll", L"onclick", L"cleared"},
        {L"FrameTest.Second.ClearLog", L"ONCLICK", L"cleared"},
        {L"frametest.\u00e9vent", L"OnClick", L"accent"},
        {L"frametest.\u00c9vent", L"onclick", L""}, // no letter beyond Z is folded
        {L"frametest.nothing", L"onclick", L""},
        {nullptr, nullptr, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(event(ui, c.control, c.name, L"d"), c.answer)
            << (c.control ? c.control : L"(null)") << "." << (c.name ? c.name : L"(null)");
    std::vector<wchar_t> answer(10240, 0);
    EXPECT_EQ(ui.classes.at(L"frametest")->OnEvent(L"frametest.save", L"onclick", nullptr, answer.data()), 1);
    EXPECT_EQ(std::wstring(answer.data()), L"saved:");
}

TEST(PluginFrame, AThrowingHandlerStopsAtOnEventAndIsTraced)
{
    FakeUIManager ui;
    Lines lines;
    ui.logger = &lines;
    Loaded plugin(&ui);
    EXPECT_EQ(event(ui, L"frametest.throw", L"onclick"), L"");
    EXPECT_EQ(event(ui, L"frametest.save", L"onclick", L"after"), L"saved:after");
    bool traced = false;
    for (const std::wstring& l : lines.lines)
        traced = traced || l.find(L"stopped handler failed") != std::wstring::npos;
    EXPECT_TRUE(traced);
}

TEST(PluginFrame, AnswersAndPagePathsMustFitTheirBuffers)
{
    FakeUIManager ui;
    Loaded plugin(&ui);
    EXPECT_EQ(event(ui, L"frametest.size", L"get", L"10239").size(), 10239u);
    EXPECT_EQ(event(ui, L"frametest.size", L"get", L"10240"), L"");

    std::vector<wchar_t> page(260, L'#');
    EXPECT_EQ(ui.classes.at(L"frametest")->initialize(L"short", page.data()), 1);
    EXPECT_EQ(std::wstring(page.data()), L"/pages/page.htm");
    std::fill(page.begin(), page.end(), L'#');
    EXPECT_EQ(ui.classes.at(L"frametest")->initialize(L"long", page.data()), 0);
    EXPECT_EQ(page[0], L'#');
}

TEST(PluginFrame, ANullUIManagerRegistersNothing)
{
    Loaded plugin(nullptr);
    // UnInitLib in the destructor skips the unregistration.
}

TEST(PluginFrame, TracesGoThroughTheHandedLoggerWithThePluginsComponent)
{
    FakeUIManager ui;
    Lines lines;
    ui.logger = &lines;
    Loaded plugin(&ui);
    event(ui, L"FrameTest.Save", L"OnClick", L"<password>4711</password>");
    EXPECT_EQ(
        lines.lines,
        (std::vector<std::wstring>{
            L"+ qvr.frame.test FrameTestLogic::OnEvent",
            L">> qvr.frame.test FrameTestLogic::OnEvent szControlId=FrameTest.Save, szEventName = OnClick",
            L"- qvr.frame.test FrameTestLogic::OnEvent"}));
}

TEST(PluginFrame, ThePluginExportsOnlyItsTwoEntryPoints)
{
    plat::SharedLibrary library(QVR_FRAME_TEST_PLUGIN);
    ASSERT_TRUE(library.loaded()) << library.error();
    EXPECT_NE(library.symbol("InitLib"), nullptr);
    EXPECT_NE(library.symbol("UnInitLib"), nullptr);
    for (const char* inner : {"_ZN12PluginModule9SetLoggerEP7ILogger", "_ZN12PluginFrame8EventKeyEPKwS1_",
                              "g_pLogger", "_ZN15SingletonLogger8InstanceEv"})
        EXPECT_EQ(library.symbol(inner), nullptr) << inner;
}
