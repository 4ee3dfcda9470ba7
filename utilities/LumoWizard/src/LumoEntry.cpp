#include "LumoEntry.h"

#include "LumoText.h"
#include "plat/com_registration.h"
#include "plat/named.h"
#include "plat/text.h"
#include "platbus/window.h"
#include "startcheck/StartCheck.h"

#include <cstdio>

namespace lumo {

std::optional<std::wstring> HandOverText(std::wstring_view commandLine)
{
    const std::size_t marker = commandLine.find(L"/QVR");
    if (marker == std::wstring_view::npos)
        return std::nullopt;
    const std::size_t open = marker + 4;
    if (open >= commandLine.size() || commandLine[open] != L'"')
        return std::nullopt;
    const std::size_t close = commandLine.find(L'"', open + 1);
    if (close == std::wstring_view::npos)
        return std::nullopt;
    return std::wstring(commandLine.substr(open, close - open + 1));
}

std::wstring HandOverField(std::wstring_view text, std::wstring_view name)
{
    const std::size_t at = text.find(name);
    if (at == std::wstring_view::npos)
        return {};
    const std::size_t colon = at + name.size();
    if (colon >= text.size() || text[colon] != L':')
        return {};
    std::size_t end = text.find(L';', colon + 1);
    if (end == std::wstring_view::npos)
        end = text.find(L'"', colon + 1);
    if (end == std::wstring_view::npos)
        return {};
    return std::wstring(plat::trim(text.substr(colon + 1, end - colon - 1), plat::kWideBlanks));
}

HandOver ParseHandOver(std::wstring_view commandLine)
{
    HandOver h;
    const std::optional<std::wstring> text = HandOverText(commandLine);
    if (!text)
        return h;
    h.text = *text;
    h.Address = HandOverField(h.text, L"Address");
    h.ConnectionType = HandOverField(h.text, L"ConnectionType");
    h.DeviceSelect = HandOverField(h.text, L"DeviceSelect");
    h.MDL = HandOverField(h.text, L"MDL");
    h.MFG = HandOverField(h.text, L"MFG");
    h.ProductName = HandOverField(h.text, L"ProductName");
    h.DeviceID = HandOverField(h.text, L"DeviceID");
    return h;
}

Registration FindRegistration(std::wstring_view commandLine)
{
    static const std::pair<const wchar_t*, Registration> kWords[] = {
        {L"regserver", Registration::regServer},
        {L"unregserver", Registration::unregServer},
        {L"regserverperuser", Registration::regServerPerUser},
        {L"unregserverperuser", Registration::unregServerPerUser},
    };
    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        if (commandLine[i] != L'-' && commandLine[i] != L'/')
            continue;
        std::size_t end = i + 1;
        while (end < commandLine.size() && commandLine[end] != L' ' && commandLine[end] != L'\t' &&
               commandLine[end] != L'-' && commandLine[end] != L'/')
            ++end;
        const std::wstring word = plat::toLowerAscii(commandLine.substr(i + 1, end - i - 1));
        for (const auto& [name, kind] : kWords)
            if (word == name)
                return kind;
    }
    return Registration::none;
}

namespace {

plat::com::KeyTable appIdKeys()
{
    plat::com::RegistryKeySpec appId{L"AppID", plat::com::KeyRemoval::noRemove, std::nullopt, {}, {}};
    appId.subKeys.push_back({kAppId, plat::com::KeyRemoval::normal, std::wstring(L"LumoWizard"), {}, {}});
    appId.subKeys.push_back({L"LUMOWIZARD.EXE", plat::com::KeyRemoval::normal, std::nullopt, {{L"AppID", kAppId}}, {}});
    return {appId};
}

plat::com::KeyTable moduleKeys(const std::filesystem::path& module)
{
    plat::com::KeyTable table = appIdKeys();
    plat::com::TypeLibrary lib;
    lib.libid = kLibId;
    lib.helpString = L"Lumo 1.0 Type Library";
    lib.module = plat::fromUtf8(module.string());
    for (plat::com::RegistryKeySpec& k : plat::com::typeLibraryKeys(lib))
        table.push_back(std::move(k));
    return table;
}

} // namespace

HRESULT RegisterModule(bool perUser, bool unregister, const std::filesystem::path& module)
{
    const plat::com::KeyTable table = moduleKeys(module);
    return unregister ? plat::com::removeKeyTable(table, perUser) : plat::com::applyKeyTable(table, perUser);
}

void ActivateWindow(QWidget* window)
{
    if (!window->isEnabled()) {
        window->setEnabled(true);
    } else if (window->isHidden()) {
        window->show();
    } else if (window->isMinimized()) {
        window->showNormal();
    } else {
        window->raise();
        window->activateWindow();
    }
}

int LumoMain(std::wstring_view commandLine, const std::filesystem::path& module, const WizardRunner& runner,
             const StartFailureTeller& tell)
{
    // Says why the wizard cannot start, on the error output and to the user; the exit code.
    const auto cannotStart = [&tell](const std::wstring& why) {
        StartCheck::CannotStart(L"LumoWizard", why, tell);
        return StartCheck::kExitCode;
    };
    switch (FindRegistration(commandLine)) {
    case Registration::regServer:
        return static_cast<int>(RegisterModule(false, false, module));
    case Registration::unregServer:
        return static_cast<int>(RegisterModule(false, true, module));
    case Registration::regServerPerUser:
        return static_cast<int>(RegisterModule(true, false, module));
    case Registration::unregServerPerUser:
        return static_cast<int>(RegisterModule(true, true, module));
    case Registration::none:
        break;
    }
    // The user's own named objects live in the private folder, the program's sockets in the runtime
    // folder.
    if (const std::wstring why = StartCheck::UserFolders(); !why.empty())
        return cannotStart(why);
    const std::wstring title = LoadString(102);
    plat::NamedMutex cache;
    bool ownsCache = false;
    if (cache.open(kLocaleCacheMutex) == ERROR_SUCCESS) {
        const plat::MutexWait w = cache.wait(kLocaleCacheWaitMs);
        ownsCache = w == plat::MutexWait::acquired || w == plat::MutexWait::abandoned;
    }
    plat::NamedMutex instance;
    int code = 0;
    if (const DWORD made = instance.create(kInstanceMutex, false); made == ERROR_SUCCESS) {
        if (instance.alreadyExisted()) {
            if (const plat::bus::FoundWindow running = plat::bus::findWindow(kWindowClass, title))
                plat::bus::bringForward(running);
        } else {
            const std::optional<std::wstring> text = HandOverText(commandLine);
            runner(ParseHandOver(commandLine), text.has_value());
        }
    } else {
        code = cannotStart(StartCheck::LockFailure(made));
    }
    instance.close();
    if (ownsCache)
        cache.release();
    cache.close();
    return code;
}

} // namespace lumo
