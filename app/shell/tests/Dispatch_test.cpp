#include "UIManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/ILogger.h"
#include "uimanager/Dispatch.h"
#include "uimanager/HtmlView.h"
#include "uimanager/ILogicClass.h"

namespace {

// Calls a method by DISPID with the arguments in script order; the HRESULT and the text back.
std::pair<HRESULT, std::wstring> call(Dispatch& d, DISPID id, std::vector<VARIANT> scriptOrder,
                                      WORD flags = DISPATCH_METHOD)
{
    std::vector<VARIANT> reversed(scriptOrder.rbegin(), scriptOrder.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    VARIANT result;
    HRESULT hr = d.Invoke(id, IID_NULL, 0, flags, &params, &result, nullptr, nullptr);
    EXPECT_EQ(result.vt, VT_BSTR);
    return {hr, result.bstrVal.str()};
}

// A class that answers with what it was given.
class Echo : public ILogicClass {
public:
    int initLogicClass(IUIManager*) override { return 1; }
    int unInitLogicClass() override { return 1; }
    int OnShow(const wchar_t*, wchar_t*) override { return 1; }
    int OnHide(const wchar_t*, wchar_t*) override { return 1; }
    int OnEvent(const wchar_t* id, const wchar_t* ev, const wchar_t*, wchar_t* result) override
    {
        std::wstring t = std::wstring(id) + L"|" + ev;
        std::wmemcpy(result, t.c_str(), t.size() + 1);
        return 1;
    }
};

// A logger that keeps the lines it is given.
class Lines : public ILogger {
public:
    bool Write(const LogComponent*, int, const std::wstring& t) override { return keep(t); }
    bool Log(const LogComponent*, int, const std::wstring& t) override { return keep(t); }
    bool FunctionEntry(const LogComponent*, const std::wstring&) override { return true; }
    bool FunctionExit(const LogComponent*, const std::wstring&) override { return true; }
    bool FunctionLog(const LogComponent*, const std::wstring&, const std::wstring& t) override
    {
        return keep(t);
    }
    bool keep(const std::wstring& t)
    {
        all += t + L"\n";
        return true;
    }
    std::wstring all;
};

// A page view that records its calls.
class FakeView : public IPopupView {
public:
    ScriptCall CallScript(const std::wstring& method, DISPPARAMS*, VARIANT* result) override
    {
        calls.push_back(method);
        if (result != nullptr)
            *result = VARIANT(L"answer");
        return answer;
    }
    void Navigate(const std::wstring& url) override { navigated.push_back(url); }
    void GetClientSize(int& w, int& h) override
    {
        w = 800;
        h = 600;
    }
    void Repaint() override {}
    void AppendReturnText(const std::wstring& t) override { returned += t; }
    void EndDialog(int code) override { ended = code; }
    long SendMessageToWindow(unsigned msg, std::uintptr_t, std::intptr_t) override { return msg + 1; }

    ScriptCall answer = ScriptCall::Done;
    std::vector<std::wstring> calls, navigated;
    std::wstring returned;
    int ended = -1;
};

} // namespace

TEST(DispatchObject, ArgumentCountsAndTypes)
{
    UIManager ui;
    Dispatch& d = *ui.GetDispatch();
    int boxes = 0;
    ui.SetMessageBoxTestHook([&](const std::wstring&, unsigned) { return ++boxes, 6; });
    const UINT counts[] = {2, 2, 3, 1, 3, 1, 0, 2, 2, 4, 0, 3};
    for (DISPID id = 0; id <= 11; ++id) {
        std::vector<VARIANT> wrong(counts[id], VARIANT(1.5));
        auto [hr, text] = call(d, id, wrong);
        EXPECT_EQ(hr, S_OK) << id;
        EXPECT_EQ(text, id == 10 ? L"0,0" : L"") << id;
        std::vector<VARIANT> more(counts[id] + 1, VARIANT(L"x"));
        EXPECT_EQ(call(d, id, more).first, DISP_E_BADPARAMCOUNT) << id;
        if (counts[id] > 0) {
            std::vector<VARIANT> fewer(counts[id] - 1, VARIANT(L"x"));
            EXPECT_EQ(call(d, id, fewer).first, DISP_E_BADPARAMCOUNT) << id;
        }
    }
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(call(d, 12, {}).first, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(call(d, 10, {}, DISPATCH_PROPERTYGET).first, DISP_E_MEMBERNOTFOUND);

    // Typed calls: a message box answers its button as a number; an unknown requirement list is TRUE.
    EXPECT_EQ(call(d, 7, {VARIANT(L"Go on?"), VARIANT(LONG(4))}), std::make_pair(S_OK, std::wstring(L"6")));
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(call(d, 5, {VARIANT(L"no-such-list")}).second, L"TRUE");
    EXPECT_EQ(call(d, 3, {VARIANT(L"Cancel")}).second, L"Cancel");
    EXPECT_EQ(call(d, 11, {VARIANT(L"At ^[PLACE]^"), VARIANT(L"^[PLACE]^"), VARIANT(L"^[home]^")}).second,
              L"At home");
}

TEST(DispatchObject, NamesResolveWithoutCaseOrWidth)
{
    UIManager ui;
    Dispatch& d = *ui.GetDispatch();
    const wchar_t* names[] = {L"OnShown", L"NoSuchMethod", L"GETWINDOWSIZE",
                              (L"\xFF27\xFF45\xFF54\xFF2C\xFF4F"
                               L"calizedString")};
    DISPID ids[4] = {};
    EXPECT_EQ(d.GetIDsOfNames(IID_NULL, names, 4, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    EXPECT_EQ(ids[2], 10);
    EXPECT_EQ(ids[3], 3);

    void* p = nullptr;
    EXPECT_EQ(d.QueryInterface(IID_IDispatch, &p), S_OK);
    EXPECT_EQ(p, static_cast<IDispatch*>(&d));
    EXPECT_EQ(d.QueryInterface(IID_IClassFactory, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(d.Release(), 0u); // never destroys: the UI manager owns it
}

TEST(DispatchObject, OemPropertyRequestIsExactOtherCasesRoute)
{
    UIManager ui;
    Echo echo;
    ui.RegisterLogicClass(L"oemframework", &echo);
    std::vector<wchar_t> out(10240, 0);
    EXPECT_EQ(
        ui.onExternalEvent(L"oemframework.getproperty", L"oem.properties.product_code", L"oem", out.data()),
        1);
    EXPECT_EQ(std::wstring(out.data()), L"CLDRWEX");
    EXPECT_EQ(
        ui.onExternalEvent(L"OEMFramework.GetProperty", L"oem.properties.product_code", L"oem", out.data()),
        1);
    EXPECT_EQ(std::wstring(out.data()), L"OEMFramework.GetProperty|oem.properties.product_code");
}

TEST(DispatchObject, PageDataWithSecretsIsNotLogged)
{
    UIManager ui;
    Echo echo;
    ui.RegisterLogicClass(L"pcscansettings", &echo);
    ui.RegisterLogicClass(L"userpreferences", &echo);
    Lines lines;
    ILogger* before = g_pLogger;
    g_pLogger = &lines;
    std::vector<wchar_t> out(10240, 0);
    const std::pair<const wchar_t*, const wchar_t*> secret[] = {
        {L"pcscansettings.actcred", L"<userid>scan</userid><pin>4711</pin>"},
        {L"userpreferences.mode", L"<ScanPIN>4711</ScanPIN>"},
        {L"userpreferences.mode", L"<user password=\"4711\"/>"},
        {L"userpreferences.mode", L"<password>4711</password>"},
    };
    for (auto [id, data] : secret)
        ui.onExternalEvent(id, L"set", data, out.data());
    ui.OnShown(L"pcscansettings.actcred", L"<pin>4711</pin>", out.data());
    ui.onExternalEvent(L"userpreferences.usermode", L"set", L"<mode>advanced</mode>", out.data());
    g_pLogger = before;
    EXPECT_EQ(lines.all.find(L"4711"), std::wstring::npos) << lines.all;
    EXPECT_NE(lines.all.find(L"szData = '<mode>advanced</mode>'."), std::wstring::npos) << lines.all;
}

TEST(DispatchObject, ScriptCallsNavigationAndPopups)
{
    UIManager ui;
    VARIANT result;
    EXPECT_EQ(ui.callJavaScript(L"refresh", nullptr, &result, L"main"), FALSE); // no view
    EXPECT_EQ(ui.NaviageToUrl(L"about:blank"), 0);

    FakeView view, popup;
    EXPECT_EQ(ui.RegisterHtmlView(nullptr), UIManager::kNullArgument);
    EXPECT_EQ(ui.RegisterHtmlView(&view), 0);
    EXPECT_EQ(ui.callJavaScript(L"refresh", nullptr, &result, L"MAIN"), TRUE);
    EXPECT_EQ(result.bstrVal.str(), L"answer");
    view.answer = IHtmlView::ScriptCall::NoScript;
    EXPECT_EQ(ui.callJavaScript(L"refresh", nullptr, &result, L"main"), TRUE);
    view.answer = IHtmlView::ScriptCall::UnknownMethod;
    EXPECT_EQ(ui.callJavaScript(L"nope", nullptr, &result, L"main"), FALSE);
    EXPECT_EQ(ui.callJavaScript(L"refresh", nullptr, &result, L"qvrabout"), FALSE); // popup not open
    EXPECT_EQ(ui.EndDialog(L"qvrabout", L"x", 1), 0);

    ui.RegisterPopup(L"QVRAbout", &popup);
    EXPECT_EQ(ui.callJavaScript(L"fill", nullptr, &result, L"qvrabout"), TRUE);
    EXPECT_EQ(popup.calls, std::vector<std::wstring>{L"fill"});
    EXPECT_EQ(ui.SendMessageToScreen(L"qvrAbout", 0x401, 0, 0), 0x402);
    EXPECT_EQ(ui.EndDialog(L"qvrabout", L"<ok/>", 1), 1);
    EXPECT_EQ(popup.returned, L"<ok/>");
    EXPECT_EQ(popup.ended, 1);
    ui.UnregisterPopup(L"qvrabout");
    EXPECT_EQ(ui.SendMessageToScreen(L"qvrabout", 0x401, 0, 0), 0);

    // Navigation permission is one-shot.
    EXPECT_FALSE(ui.TakeNavigationPermission());
    EXPECT_EQ(ui.NaviageToUrl(L"http://127.0.0.1/x"), 1);
    EXPECT_EQ(view.navigated, std::vector<std::wstring>{L"http://127.0.0.1/x"});
    EXPECT_TRUE(ui.TakeNavigationPermission());
    EXPECT_FALSE(ui.TakeNavigationPermission());
    ui.AllowNavigation(2);
    EXPECT_FALSE(ui.TakeNavigationPermission());
    EXPECT_EQ(ui.GetWindowSize(), L"800,600");

    // UI modes: home has its own view; switching answers with the advanced one.
    EXPECT_EQ(ui.EnterUIMode(3), UIManager::kNotAvailable);
    EXPECT_EQ(ui.LeaveUIMode(3), UIManager::kNotAvailable);
    EXPECT_EQ(ui.LeaveUIMode(1), 0);
    int mode = 0;
    ui.GetUIMode(&mode);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(ui.GetHtmlView(), &view);
    EXPECT_EQ(ui.EnterUIMode(2), 0);
    EXPECT_EQ(ui.GetHtmlView(), nullptr);
    Dispatch* home = ui.GetDispatch();
    ui.EnterUIMode(1);
    EXPECT_NE(home, ui.GetDispatch());
}
