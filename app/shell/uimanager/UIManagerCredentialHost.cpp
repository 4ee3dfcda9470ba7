// The UI manager's answers to the credential store: its readiness, the selected device's address,
// the PC-scan settings' credential control and the computer's name.
#include "UIManager.h"

#include <algorithm>
#include <cwchar>
#include <unistd.h>
#include <vector>

#include "UIConfigMgr.h"
#include "plat/text.h"
#include "uimanager/PageData.h"

// The credential store is ready with the UI configuration.
bool UIManager::IsConfigReady()
{
    return UIConfigMgr::Instance() != nullptr;
}

// The selected device's IP address; empty without a selection or for a USB device.
std::wstring UIManager::SelectedDeviceIp()
{
    DeviceData d;
    if (GetSelectedDevice(&d) != 1 || d.isusb)
        return std::wstring();
    return d.ipaddress;
}

// An event of the PC-scan settings plug-in's credential control; its answer and reply.
int UIManager::SendScanEvent(const std::wstring& event, const std::wstring& data, std::wstring& reply)
{
    std::vector<wchar_t> answer(PageData::kAnswerChars, 0);
    int r = onExternalEvent(L"pcscansettings.actcred", event.c_str(), data.c_str(), answer.data());
    reply.assign(answer.data(), wcsnlen(answer.data(), answer.size()));
    std::fill(answer.begin(), answer.end(), 0);
    return r;
}

// The computer's name: the host name up to its first "." and at most 31 characters.
std::wstring UIManager::ComputerName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return std::wstring();
    std::wstring text = plat::fromUtf8(name);
    text = text.substr(0, text.find(L'.'));
    return text.substr(0, 31);
}
