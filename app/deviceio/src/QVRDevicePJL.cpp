// PJL status inquiries on an opened USB device, macro enabling and the waits of a USB device.
#include "deviceio/QVRDevicePJL.h"

#include "common/DeviceData.h"
#include "deviceio/UsbPjlLink.h"
#include "plat/clock.h"

QVRDevicePJL::QVRDevicePJL()
    : PjlOperations(Transport{.waitAttempts = 25,
                              .formatPauseMs = 20000,
                              .macroPauseMs = 0,
                              .rereadShort = true,
                              .reportNoFormList = false,
                              .zeroPadSingleFontId = false,
                              .formRetryStyle = 0x24})
{
}

QVRDevicePJL::~QVRDevicePJL() = default;

// Opens the device the caller keeps open across the download inquiries.
bool QVRDevicePJL::Open(const DeviceData& device)
{
    opened_ = std::make_unique<UsbPjlLink>(device);
    if (opened_->Open())
        return true;
    opened_.reset();
    return false;
}

bool QVRDevicePJL::Close()
{
    if (!opened_)
        return false;
    bool r = opened_->Close();
    opened_.reset();
    return r;
}

// A device of the operation's own, its profile set before it opens.
std::unique_ptr<PjlLink> QVRDevicePJL::openLink(const DeviceData& device, Profile profile)
{
    auto l = std::make_unique<UsbPjlLink>(device);
    if (profile == Profile::Standard)
        l->SetUsbTimeouts();
    else if (profile == Profile::Memory)
        l->SetMemoryUsbTimeouts();
    if (!l->Open())
        return nullptr;
    return l;
}

// 3 ready, 2 busy, 0 not ready or not answering.
int QVRDevicePJL::GetPJLStatus()
{
    if (!opened_)
        return 0;
    opened_->SetStatusUsbTimeouts();
    if (!send(*opened_, pjl::ShortCommand("@PJL INFO STATUS")))
        return 0;
    std::vector<unsigned char> answer(4096, 0);
    std::uint32_t got = readVariable(*opened_, answer.data(), 4096, 1);
    if (got == 0)
        return 0;
    return pjl::StatusOf(reinterpret_cast<const char*>(answer.data()), got);
}

// The PostScript file-system code 0 to 4, from one read on the opened device.
int QVRDevicePJL::InquirePSFileSys()
{
    return opened_ ? fileSystemCode(*opened_, false, '4') : 0;
}

// The free size of the DIMM (kind 1) or the hard disk; all bits set when it cannot be read.
std::uint64_t QVRDevicePJL::GetAvailableSize(int kind)
{
    return opened_ ? availableSize(*opened_, kind) : kAllBits;
}

// The waits after a removal on USB; the result of the removal.
int QVRDevicePJL::waitAfterRemoval(const DeviceData& device, int kind)
{
    const bool declared = HasDeclaredRestartTime(device);
    if (!WaitforDevice(device)) {
        ShowPjlMessage(kNotResponding);
        return kind == 1 ? 0 : 1;
    }
    if (declared)
        return 1;
    plat::sleepMs(20000);
    if (kind != 2)
        WaitforDevice(device);
    return 1;
}

// Enables macros; over USB several go out on one open device.
int QVRDevicePJL::EnableMacro(const std::set<std::uint16_t>& ids, const DeviceData& device)
{
    if (ids.empty())
        return 1;
    auto l = openLink(device, Profile::Standard);
    if (!l)
        return 0;
    for (std::uint16_t id : ids) {
        if (!send(*l, pjl::Command("@PJL FSMACROID = " + std::to_string(id)))) {
            ShowPjlMessage(L"Unable to write to device");
            l->Close();
            return 0;
        }
    }
    l->Close();
    if (ids.size() > 1)
        plat::sleepMs(4000);
    return 1;
}

// Opens the device for the status, storage kind and free size, closes it, then checks the room.
int QVRDevicePJL::checkBeforeDownload(const DeviceData& device, std::uint64_t bytes, DownloadKind kind)
{
    const bool font = kind == DownloadKind::PclFont;
    if (!Open(device)) {
        ShowPjlMessage(L"Unable to connect to device");
        return kAddNotOpened;
    }
    opened_->SetUsbTimeouts();
    const int status = GetPJLStatus();
    std::uint64_t free = 0;
    if (status == 3) {
        const int code = InquirePSFileSys();
        if (code != 0)
            free = GetAvailableSize(code);
    }
    Close();
    if (status == 0 || status == 1) {
        if (font)
            ShowPjlMessage(status == 0 ? L"Device not responding" : L"Unable to write to device");
        return kAddRefused;
    }
    if (status == 2) {
        ShowPjlMessage(L"Printer is busy");
        return kAddRefused;
    }
    if (free == kAllBits) {
        ShowPjlMessage(L"Unable to write to device");
        return kAddRefused;
    }
    return roomFor(bytes, free);
}
