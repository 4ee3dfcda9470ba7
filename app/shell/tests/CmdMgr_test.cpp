#include "commands/CmdMgr.h"

#include "commands/ActionInfoList.h"
#include "commands/IReqCmd.h"
#include "commands/ReqCmdMgr.h"
#include "plat/text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An action that records what it ran with and answers from its "ok" parameter.
class Recorder : public IAction {
public:
    explicit Recorder(const wchar_t* name) : name_(name) { CmdMgr::Instance()->RegisterAction(name_, this); }
    ~Recorder() override { CmdMgr::Instance()->UnRegisterAction(name_); }
    // Records the parameters.
    bool execute(std::wstring, std::map<std::wstring, std::wstring>* params) override
    {
        runs.push_back(*params);
        return (*params)[L"ok"] != L"0";
    }
    std::vector<std::map<std::wstring, std::wstring>> runs;

private:
    std::wstring name_;
};

// A requirement check with a fixed answer.
class Fixed : public IReqCmd {
public:
    Fixed(const wchar_t* name, bool answer) : name_(name), answer_(answer)
    {
        ReqCmdMgr::Instance()->RegisterReqCmd(name_, this);
    }
    ~Fixed() override { ReqCmdMgr::Instance()->UnRegisterReqCmd(name_); }
    bool Check(std::wstring) override { return answer_; }

private:
    std::wstring name_;
    bool answer_;
};

// One "actioninfo" of the recorder with the given parameters and requirements.
std::wstring item(const std::wstring& params, const std::wstring& reqmnts = L"")
{
    return L"<actioninfo>" + reqmnts + L"<action type=\"record\">" + params + L"</action></actioninfo>";
}

} // namespace

TEST(ActionInfoList, LoadAndRun)
{
    Recorder recorder(L"Record");
    Fixed yes(L"TestYes", true);
    Fixed no(L"TestNo", false);
    struct Case {
        const char* what;
        std::wstring xml;
        bool result;
        std::size_t runs;
        std::wstring lastValue; // "v" of the last run
    } cases[] = {
        {"lower-case type finds the action", L"<actions>" + item(L"<v>1</v>") + L"</actions>", true, 1, L"1"},
        {"a failing second still runs the third",
         L"<actions>" + item(L"<v>1</v>") + item(L"<ok>0</ok><v>2</v>") + item(L"<v>3</v>") + L"</actions>",
         false, 3, L"3"},
        {"failed requirements run nothing",
         L"<actions>" + item(L"<v>1</v>", L"<reqmnts><reqmnt type=\"TestNo\" param=\"\"/></reqmnts>") +
             L"</actions>",
         false, 0, L""},
        {"held requirements run",
         L"<actions>" + item(L"<v>1</v>", L"<reqmnts><reqmnt type=\"TestYes\" param=\"\"/></reqmnts>") +
             L"</actions>",
         true, 1, L"1"},
        {"an empty requirement list runs", L"<actions>" + item(L"<v>1</v>", L"<reqmnts/>") + L"</actions>",
         true, 1, L"1"},
        {"escaped ampersand", L"<actions>" + item(L"<v>Tom &amp; Jerry</v>") + L"</actions>", true, 1,
         L"Tom & Jerry"},
        {"escaped less-than stays", L"<actions>" + item(L"<v>a &lt; b</v>") + L"</actions>", true, 1,
         L"a &lt; b"},
        {"two escaped ampersands", L"<actions>" + item(L"<v>&amp;&amp;</v>") + L"</actions>", true, 1, L"&&"},
        {"empty element", L"<actions>" + item(L"<v/>") + L"</actions>", true, 1, L""},
        {"nested markup kept",
         L"<actions>" + item(L"<v><CompositePath><path>a</path></CompositePath></v>") + L"</actions>", true,
         1, L"<CompositePath><path>a</path></CompositePath>"},
        {"a later duplicate wins", L"<actions>" + item(L"<v>1</v><v>2</v>") + L"</actions>", true, 1, L"2"},
        {"an element sibling has no type and fails", L"<actions>" + item(L"<v>1</v>") + L"<other/></actions>",
         false, 1, L"1"},
        {"an empty list", L"<actions/>", true, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.runs.clear();
        ActionInfoList list;
        ASSERT_TRUE(list.Load(c.xml));
        EXPECT_EQ(list.IsAvailable(), c.result);
        ASSERT_EQ(recorder.runs.size(), c.runs);
        if (c.runs > 0) {
            EXPECT_EQ(recorder.runs.back()[L"v"], c.lastValue);
        }
    }
}

TEST(ActionInfoList, AppendsAndRefusesBadText)
{
    Recorder recorder(L"Record");
    ActionInfoList list;
    ASSERT_TRUE(list.Load(L"<actions>" + item(L"<v>1</v>") + L"</actions>"));
    ASSERT_TRUE(list.Load(L"<actions><!-- a comment -->" + item(L"<v>2</v>") + L"</actions>"));
    EXPECT_FALSE(list.Load(L"<actions><actioninfo>"));
    ASSERT_EQ(list.GetItems().size(), 2u);
    EXPECT_EQ(list.GetItems()[1]->GetParams().at(L"v"), L"2");
    ActionInfo bad;
    EXPECT_FALSE(bad.Load(L"<actioninfo"));
    EXPECT_TRUE(bad.GetParams().empty());
}

TEST(CmdMgr, RegistryByNameAnyCase)
{
    CmdMgr* mgr = CmdMgr::Instance();
    for (const wchar_t* name : {L"ShellExecute", L"navigate", L"SETREGISTRY", L"OpenDHtmlPopup", L"RADor",
                                L"NavigateWithParam", L"UpdateStatus", L"MethodInvoke"})
        EXPECT_NE(mgr->FindAction(name), nullptr) << plat::toUtf8(name);
    std::map<std::wstring, std::wstring> none;
    EXPECT_FALSE(mgr->execute(L"NoSuchAction", &none));
    {
        Recorder first(L"Twice");
        Recorder second(L"twice");
        EXPECT_TRUE(mgr->execute(L"TWICE", &none));
        EXPECT_TRUE(first.runs.empty());
        EXPECT_EQ(second.runs.size(), 1u);
    }
    EXPECT_EQ(mgr->FindAction(L"twice"), nullptr);
    // An action refuses an id that is not its own name.
    EXPECT_FALSE(mgr->FindAction(L"UpdateStatus")->execute(L"Navigate", &none));
    EXPECT_TRUE(mgr->execute(L"updatestatus", &none));
    CmdMgr::DeleteInstance();
    EXPECT_NE(CmdMgr::Instance()->FindAction(L"RADor"), nullptr);
}
