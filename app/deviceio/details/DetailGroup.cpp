#include "DetailGroup.h"

#include "DeviceIO/DeviceFetch.h"
#include "common/FileUtil.h"
#include "localization/ILocalize.h"
#include "plat/text.h"
#include "uimanager/IUIManagerServices.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>

namespace QVR::DetailInfo {

// Registers with the manager and takes its document.
int DetailGroup::InitGroupAs(ISubgrpMgr* manager, const std::wstring& name)
{
    m_manager = manager;
    if (manager) {
        manager->RegisterGroup(name, this);
        manager->GetDocumentInfo(m_document);
    }
    return 1;
}

// The flag the source set, kept as 1 for the manager.
int DetailGroup::stopped()
{
    noAnswer = 1;
    return 0;
}

// Keeps the device and the sources.
int DetailGroup::SetDevice(const DeviceData& device, DetailedInfo_NWCom* network, DetailedInfo_USBCom* usb)
{
    m_device = device;
    m_network = network;
    m_usb = usb;
    return 1;
}

// Routes by the device's USB flag; a worker told to stop sends nothing more and ends its load as
// on a silent device.
bool DetailGroup::ExecuteCmd(const std::wstring& command, DetailResults& results, int* flag)
{
    if (QVR::DeviceIO::FetchStop::Requested()) {
        if (flag)
            *flag = 1;
        return false;
    }
    if (m_device.isusb == 0)
        return m_network && m_network->ExecuteCmd(command, &results, flag);
    return m_usb && m_usb->ExecuteCmd(command, &results);
}

// The reader of the source that serves the device; none for a worker told to stop.
QVR::DeviceIO::StatusMonitorInfoReader* DetailGroup::SourceReader(const DeviceData& device)
{
    if (QVR::DeviceIO::FetchStop::Requested())
        return nullptr;
    if (device.isusb)
        return m_usb ? &m_usb->StatusReader() : nullptr;
    return m_network ? &m_network->StatusReader() : nullptr;
}

// Drops every '"'.
std::wstring WithoutQuotes(std::wstring text)
{
    text.erase(std::remove(text.begin(), text.end(), L'"'), text.end());
    return text;
}

// The localization manager's translation.
std::wstring Translated(const std::wstring& text, int module)
{
    std::wstring out = text;
    ILocalize* l = IUIManagerServices::Instance()->GetLocalize();
    if (!l)
        return text;
    bool found = module ? l->GetLocalizedString(text, out, module) : l->GetLocalizedString(text, out);
    return found && !out.empty() ? out : text;
}

// The text, cut to the buffer.
void CopyInto(wchar_t* buffer, std::size_t size, const std::wstring& text)
{
    if (!buffer || size == 0)
        return;
    std::size_t n = std::min(text.size(), size - 1);
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// The data folder's UIScripts and the name.
std::wstring ScriptsFile(const char* name)
{
    return plat::fromUtf8(
        (std::filesystem::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "UIScripts" / name).string());
}

} // namespace QVR::DetailInfo
