#include "tray/PennantMain.h"

#include <cstdio>

#include "common/StringUtil.h"
#include "common/TavTaskServer.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "tavbus/TavServerSignals.h"
#include "tray/AlertSettingsMgr.h"
#include "tray/EmailAlertSender.h"
#include "tray/Pennant.h"
#include "tray/Pennant_Helper.h"
#include "tray/TrayIcon.h"
#include "tray/TrayMenu.h"

namespace PennantMain {
namespace {

// The four balloon texts of the run.
struct BalloonTexts {
    std::wstring problemText;
    std::wstring problemTitle = L"Check your printer";
    std::wstring apoText = L"Click this balloon to change the \"Auto Power Off\" option.";
    std::wstring apoTitle = L"Your printer will automatically turn off soon.";
};

// Whether the option is the name, letter case aside.
bool is(const std::wstring& option, const wchar_t* name)
{
    return StringUtil::EqualNoCase(option, name);
}

// The line of a wrong command line.
int invalidArguments()
{
    std::printf("Invalid Arguments,please verify again\n");
    return kExitInvalidArguments;
}

// Traces a failed step and remembers it.
void failed(bool& anyFailure, const char* trace, HRESULT hr = E_FAIL)
{
    plat::tracef(trace, static_cast<long>(hr));
    anyFailure = true;
}

// The tray options of one argument.
int runTrayOption(const std::wstring& option, const BalloonTexts& texts)
{
    Pennant tray;
    bool needsMenu = is(option, L"/i") || is(option, L"/u") || is(option, L"/show");
    if (tray.Initialize() == 0) {
        plat::trace(is(option, L"/u") ? "Pennant::_tmain: Unable to install,corrupted file!"
                                      : "Pennant::_tmain: tray.Initialize() failed!");
        return kExitNotInstalled;
    }
    TrayIcon icon(tray.server());
    TrayMenu menu(needsMenu ? tray.server() : nullptr);
    bool bad = false;
    const bool iconOk = icon.Initialize();
    if (is(option, L"/hide_alert")) {
        icon.HideBallon();
        return kExitOk;
    }
    if (!iconOk)
        failed(bad, "Pennant::_tmain: trayIcon.Initialize() failed!");
    if (needsMenu && menu.Initialize() == 0)
        failed(bad, "Pennant::_tmain: trayMenu.Initialize() failed!");
    HRESULT hr = S_OK;
    if (is(option, L"/i")) {
        if (FAILED(tray.Add(&icon))) {
            plat::tracef("Pennant::_tmain: tray.Add(icon_id=%lu[0x%x]) failed!, hr=%ld",
                         static_cast<unsigned long>(icon.iconId()), static_cast<unsigned>(icon.iconId()),
                         static_cast<long>(E_FAIL));
            return kExitFailed;
        }
        menu.SetIconId(icon.iconId());
        plat::xml::DocPtr doc = Pennant_Helper::LoadTrayXml();
        xmlNode* element = doc ? Pennant_Helper::TrayElement(doc.get(), "Menu") : nullptr;
        std::wstring menuXml = element ? plat::fromUtf8(plat::xml::serializeNode(element)) : L"";
        doc.reset();
        if (FAILED(tray.AddMenu(&menu, menuXml, true)))
            bad = true;
    } else if (is(option, L"/u")) {
        if (FAILED(hr = icon.UnInitialize()))
            failed(bad, "Pennant::_tmain: trayIcon.UnInitialize() failed!, hr=%ld", hr);
        if (menu.UnInitialize() == 0)
            failed(bad, "Pennant::_tmain: trayMenu.UnInitialize() failed!");
        if (tray.Uninitialize() == 0)
            failed(bad, "Pennant::_tmain: tray.Uninitialize() failed!");
    } else if (is(option, L"/show") || is(option, L"/hide")) {
        if (FAILED(hr = icon.ShowTrayIcon(is(option, L"/show"))))
            failed(bad, "Pennant::_tmain: trayIcon.ShowTrayIcon() failed!, hr=%ld", hr);
        if (is(option, L"/show") && FAILED(hr = menu.UpdateMenuItems()))
            failed(bad, "Pennant::_tmain: trayMenu.UpdateMenuItems() failed!, hr=%ld", hr);
    } else if (is(option, L"/show_alert") && icon.balloonCanShow()) {
        if (FAILED(hr = icon.ShowBallon(Pennant_Helper::LocalizeText(texts.problemText),
                                        Pennant_Helper::LocalizeText(texts.problemTitle))))
            failed(bad, "Pennant::_tmain: trayIcon.ShowBallon() failed!, hr=%ld", hr);
        else
            icon.set_balloncanshow(false);
    }
    return bad ? kExitFailed : kExitOk;
}

// "/show_ballon" and "/show_ballon_APO" with their argument.
int runBalloonOption(const std::wstring& option, const std::wstring& argument, const BalloonTexts& texts)
{
    Pennant tray;
    if (tray.Initialize() == 0) {
        plat::trace("Pennant::_tmain: tray.Initialize() failed!");
        return kExitNotInstalled;
    }
    TrayIcon icon(tray.server());
    bool bad = false;
    if (!icon.Initialize())
        failed(bad, "Pennant::_tmain: trayIcon.Initialize() failed!");
    icon.set_balloncanshow(true);
    HRESULT hr = S_OK;
    if (is(option, L"/show_ballon")) {
        bool brisel = false;
        Pennant_Helper::isBriselBalloonOpen(brisel);
        if (brisel || icon.IsAPOBalloonOpen()) {
            plat::trace("Pennant::_tmain: Identified Brisel ballon as open!");
            return bad ? kExitFailed : kExitOk;
        }
        if (FAILED(hr = icon.ShowBallon(Pennant_Helper::LocalizeText(texts.problemText),
                                        Pennant_Helper::LocalizeText(texts.problemTitle))))
            failed(bad, "Pennant::_tmain: trayIcon.ShowBallon() failed!, hr=%ld", hr);
        return bad ? kExitFailed : kExitOk;
    }
    ULONG kind = is(argument, L"/w") ? 2 : is(argument, L"/e") ? 3 : 1;
    if (icon.IsAPOBalloonOpen()) {
        plat::trace("Pennant::_tmain: trayIcon.IsAPOBalloonOpen is true");
        return bad ? kExitFailed : kExitOk;
    }
    if (FAILED(hr = icon.ShowBallonAPO(kind, Pennant_Helper::LocalizeText(texts.apoText),
                                       Pennant_Helper::LocalizeText(texts.apoTitle))))
        failed(bad, "Pennant::_tmain: trayIcon.ShowBallonAPO() failed!, hr=%ld", hr);
    return bad ? kExitFailed : kExitOk;
}

// "/enable" and "/disable": only with "/il"; the list the next argument.
int runItemOption(const std::vector<std::wstring>& args)
{
    Pennant tray;
    if (tray.Initialize() == 0) {
        plat::trace("Pennant::_tmain: tray.Initialize() failed!");
        return kExitNotInstalled;
    }
    if (args.size() < 2 || !is(args[1], L"/il"))
        return kExitInvalidArguments;
    TrayIcon icon(tray.server());
    icon.Initialize();
    std::vector<std::wstring> ids = SplitItemList(args.size() > 2 ? args[2] : L"");
    TrayMenu menu(tray.server());
    menu.Initialize();
    HRESULT hr = menu.ApplyItemList(is(args[0], L"/enable"), ids);
    return FAILED(hr) ? kExitFailed : kExitOk;
}

// "/email_alert": the settings loaded again, then one mail; a mail that did not reach all its
// recipients, and a damaged history, are told at the tray icon.
int runEmailOption()
{
    Pennant tray;
    if (tray.Initialize() == 0)
        return kExitNotInstalled;
    AlertSettingsMgr::Instance()->Load();
    EmailAlertSender* sender = EmailAlertSender::Instance();
    const bool sent = sender->Send();
    if (const std::wstring notice = sender->Notice(); !notice.empty()) {
        TrayIcon icon(tray.server());
        if (icon.Initialize())
            icon.ShowNotice(2, notice, Pennant_Helper::LocalizeText(L"Alert mail"));
    }
    return sent ? kExitOk : kExitFailed;
}

} // namespace

// Pieces between commas; the empty ones match no item and are dropped.
std::vector<std::wstring> SplitItemList(const std::wstring& list)
{
    std::vector<std::wstring> ids;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(L',', start);
        if (comma == std::wstring::npos)
            comma = list.size();
        if (comma > start)
            ids.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return ids;
}

// The product's tasks (asked again with room for all of them), each deleted in turn.
HRESULT EraseTavTasks()
{
    bool comStarted = SUCCEEDED(CoInitialize(nullptr));
    HRESULT result = S_OK;
    {
        ComPtr<ITavTaskServer> server;
        ComPtr<ITavTaskManager> manager;
        result = CreateTavServerObject(ITavTaskServer::iid, server.putVoid());
        if (SUCCEEDED(result) && server)
            result = server->GetTaskManager(0, ITavTaskManager::iid, manager.putVoid());
        if (SUCCEEDED(result) && manager) {
            std::vector<ULONG> ids(256);
            ULONG count = static_cast<ULONG>(ids.size());
            result = manager->EnumTasks(TAV_TASK_FILTER_ALL, GUID_WEX_PRODUCT, count, ids.data(), &count);
            if ((static_cast<ULONG>(result) & 0xFFFF) == 122 && count > 0) {
                ids.assign(count, 0);
                result = manager->EnumTasks(TAV_TASK_FILTER_ALL, GUID_WEX_PRODUCT, count, ids.data(), &count);
            }
            if (SUCCEEDED(result))
                for (ULONG i = 0; i < count && i < ids.size(); ++i)
                    if (FAILED(manager->DeleteTask(ids[i])))
                        result = E_FAIL;
        } else if (SUCCEEDED(result))
            result = E_FAIL;
    }
    if (comStarted)
        CoUninitialize();
    return result;
}

// Step by step as the options table says.
int Run(const std::vector<std::wstring>& args)
{
    if (!args.empty())
        plat::trace(L"Pennant::_tmain: argc=" + std::to_wstring(args.size() + 1) + L", argv[1]=" + args[0]);
    if (args.empty())
        return invalidArguments();
    if (!Pennant::TrayFileExists()) {
        plat::tracef("Pennant::_tmain: fl.checkPoint(strXMLPath=%s) failed!, hr=%ld",
                     plat::toUtf8(Pennant_Helper::TemplatePath()).c_str(), static_cast<long>(E_FAIL));
        return kExitNotInstalled;
    }
    BalloonTexts texts;
    texts.problemText = Pennant_Helper::OemProperty(L"oem.properties.product_title") +
                        L" has found some printer problems. Click here to see detailed information";
    const std::wstring& option = args[0];
    if (args.size() == 1)
        for (const wchar_t* name : {L"/i", L"/u", L"/show", L"/hide", L"/show_alert", L"/hide_alert"})
            if (is(option, name))
                return runTrayOption(option, texts);
    if (args.size() == 2 && (is(option, L"/show_ballon") || is(option, L"/show_ballon_APO")))
        return runBalloonOption(option, args[1], texts);
    if (is(option, L"/enable") || is(option, L"/disable"))
        return runItemOption(args);
    if (is(option, L"/email_alert"))
        return runEmailOption();
    if (is(option, L"/erase_tavtasks"))
        return FAILED(EraseTavTasks()) ? kExitFailed : kExitOk;
    if (is(option, L"/EndTavAdmin"))
        return tavbus::PostEndTavAdmin() ? kExitOk : kExitFailed;
    if (is(option, L"/StartTavNormal")) {
        bool comStarted = SUCCEEDED(CoInitialize(nullptr));
        HRESULT hr = E_FAIL;
        {
            ComPtr<ITavTaskManager> manager;
            hr = CreateTavTaskManager(manager);
        }
        if (comStarted)
            CoUninitialize();
        return FAILED(hr) ? kExitFailed : kExitOk;
    }
    return invalidArguments();
}

} // namespace PennantMain
