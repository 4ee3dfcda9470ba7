// PJL status and memory inquiries, macro enabling and the waits of a network device on port 9100.
#include "deviceio/NetworkEmulation.h"

#include "common/DeviceData.h"
#include "deviceio/PjlLink.h"
#include "plat/clock.h"
#include "uimanager/IUIManagerServices.h"

#include <OEMFramework/COEMManager.h>

#include <mutex>

namespace {

std::mutex g_factoryLock;
NetworkEmulation::LinkFactory g_factory;

} // namespace

// Reads the product strings once.
NetworkEmulation::NetworkEmulation()
    : PjlOperations(Transport{.waitAttempts = 50,
                              .formatPauseMs = 25000,
                              .macroPauseMs = 300,
                              .rereadShort = false,
                              .reportNoFormList = true,
                              .zeroPadSingleFontId = true,
                              .formRetryStyle = 4})
{
    ReadProductInfo(m_productCode, m_productName, m_productTitle);
}

// The product code, name and title of the OEM description, with an OEM manager of its own.
void NetworkEmulation::ReadProductInfo(std::wstring& code, std::wstring& name, std::wstring& title)
{
    COEMManager oem;
    oem.Initialize();
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_code", code);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_name", name);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_title", title);
    oem.UnInitialize();
}

void NetworkEmulation::SetLinkFactory(LinkFactory factory)
{
    std::lock_guard<std::mutex> l(g_factoryLock);
    g_factory = std::move(factory);
}

// The connection for one operation, opened; the network has one profile.
std::unique_ptr<PjlLink> NetworkEmulation::openLink(const DeviceData& device, Profile)
{
    std::unique_ptr<PjlLink> l;
    {
        std::lock_guard<std::mutex> lock(g_factoryLock);
        l = g_factory ? g_factory(device) : MakeNetworkPjlLink(device);
    }
    if (!l || !l->Open())
        return nullptr;
    return l;
}

// 3 ready, 2 busy, 0 not ready or unreachable.
int NetworkEmulation::GetPJLStatus(const DeviceData& device)
{
    auto l = openLink(device, Profile::Standard);
    if (!l)
        return 0;
    if (!send(*l, pjl::ShortCommand("@PJL INFO STATUS"))) {
        l->Close();
        return 0;
    }
    std::vector<unsigned char> answer(4096, 0);
    std::uint32_t got = readVariable(*l, answer.data(), 4096, 2);
    l->Close();
    if (got < 2) {
        ShowPjlMessage(L"Unable to write to device");
        return 0;
    }
    return pjl::StatusOf(reinterpret_cast<const char*>(answer.data()), got);
}

// The PostScript file-system code 0 to 4, from one read.
int NetworkEmulation::InquirePSFileSys(const DeviceData& device)
{
    auto l = openLink(device, Profile::Standard);
    if (!l)
        return 0;
    int code = fileSystemCode(*l, false, '4');
    l->Close();
    return code;
}

// The free size of the DIMM (kind 1) or the hard disk; all bits set when the device cannot be asked.
std::uint64_t NetworkEmulation::GetAvailableSize(int kind, const DeviceData& device)
{
    auto l = openLink(device, Profile::Standard);
    if (!l)
        return kAllBits;
    std::uint64_t size = availableSize(*l, kind);
    l->Close();
    return size;
}

// After an erase, the first memory status waits for the device unless it declares its restart time.
void NetworkEmulation::beforeMemoryStatus(const DeviceData& device)
{
    if (!m_memoryWait)
        return;
    m_memoryWait = 0;
    if (!HasDeclaredRestartTime(device))
        WaitforDevice(device);
}

// Marks the memory status to wait for the restart.
void NetworkEmulation::afterFormat()
{
    m_memoryWait = 1;
}

// The waits after a removal; the result of the removal.
int NetworkEmulation::waitAfterRemoval(const DeviceData& device, int kind)
{
    const bool declared = HasDeclaredRestartTime(device);
    const int lost = kind == 1 || kind == 2 ? 0 : 1; // the result when the device does not come back
    if (!declared && kind != 2)
        plat::sleepMs(5000);
    if (kind == 3) {
        std::uint64_t started = plat::tickMs();
        if (!WaitforDevice(device))
            return 1;
        if (plat::tickMs() - started < 3000 && !declared) {
            plat::sleepMs(30000);
            if (!WaitforDevice(device))
                return 1;
        }
        if (declared)
            return 1;
        plat::sleepMs(5000);
        if (!WaitforDevice(device))
            ShowPjlMessage(kNotResponding);
        return 1;
    }
    if (!WaitforDevice(device)) {
        ShowPjlMessage(kNotResponding);
        return lost;
    }
    if (declared)
        return 1;
    plat::sleepMs(45000);
    if (!WaitforDevice(device)) {
        ShowPjlMessage(kNotResponding);
        return lost;
    }
    return 1;
}

// Enables one macro; several are refused.
int NetworkEmulation::EnableMacro(const std::set<std::uint16_t>& ids, const DeviceData& device)
{
    if (ids.empty())
        return 1;
    if (ids.size() > 1) {
        ShowPjlMessage(L"Multiple macro(s) can not be enabled.");
        return 0;
    }
    auto l = openLink(device, Profile::Standard);
    if (!l)
        return 0;
    if (!send(*l, pjl::Command("@PJL FSMACROID = " + std::to_string(*ids.begin())))) {
        ShowPjlMessage(L"Unable to write to device");
        l->Close();
        return 0;
    }
    if (!l->Close())
        ShowPjlMessage(L"Port could not be closed");
    return 1;
}
