// PJL status, memory and inventory inquiries, removals and maintenance of a USB device.
#include "deviceio/QVRDevicePJL.h"

#include "UIManager.h"
#include "common/DeviceData.h"
#include "deviceio/NetworkEmulation.h"
#include "deviceio/UsbPjlLink.h"
#include "plat/clock.h"
#include "plat/text.h"

#include <cstring>

namespace {

constexpr int kUsbAttempts = 25;
constexpr const wchar_t* kNotResponding =
    L"Device is not responding. Please check that it is turned on and it's connection status.";
constexpr std::uint64_t kAllBits = ~std::uint64_t(0);

// Writes the whole command.
bool send(PjlLink& l, const std::string& bytes)
{
    return l.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())) == bytes.size();
}

// Reads a fixed-length answer with one more try from the start.
bool readFixed(PjlLink& l, char* buffer, std::uint32_t length)
{
    if (l.ReadFull(buffer, length) == length)
        return true;
    return l.ReadFull(buffer, length) == length;
}

// One transfer, and a second one when the first brought fewer than `least` bytes.
std::uint32_t readVariable(PjlLink& l, unsigned char* buffer, std::uint32_t length, std::uint32_t least)
{
    std::uint32_t got = l.ReadOnce(buffer, length);
    if (got < least)
        got = l.ReadOnce(buffer, length);
    return got;
}

} // namespace

QVRDevicePJL::QVRDevicePJL() = default;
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

// A device of the operation's own.
std::unique_ptr<UsbPjlLink> QVRDevicePJL::open(const DeviceData& device, bool profile)
{
    auto l = std::make_unique<UsbPjlLink>(device);
    if (profile)
        l->SetUsbTimeouts();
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
    if (!opened_)
        return 0;
    char answer[26] = {};
    if (!send(*opened_, pjl::Command("@PJL INQUIRE PSFILESYS")))
        return 0;
    std::uint32_t got = opened_->ReadFull(answer, 26);
    if (got != 26 || std::memcmp(answer, "@PJL INQUIRE PSFILESYS", 22) != 0)
        return 0;
    return answer[24] >= '1' && answer[24] <= '4' ? answer[24] - '0' : 0;
}

// The file-system code 1 to 3 with the retry rule.
int QVRDevicePJL::CheckPSFontSystem(const DeviceData& device)
{
    auto l = open(device);
    if (!l)
        return 0;
    char answer[26] = {};
    bool ok = send(*l, pjl::Command("@PJL INQUIRE PSFILESYS")) && readFixed(*l, answer, 26);
    l->Close();
    if (!ok || std::memcmp(answer, "@PJL INQUIRE PSFILESYS", 22) != 0)
        return 0;
    return answer[24] >= '1' && answer[24] <= '3' ? answer[24] - '0' : 0;
}

// Sets the memory type and the resource volume from the file-system code.
int QVRDevicePJL::GetPSFontSysInfo(const DeviceData& device)
{
    m_memoryType = 0;
    m_resourceVolume.clear();
    switch (CheckPSFontSystem(device)) {
    case 1:
    case 3:
        m_resourceVolume = L"1:/RESOURCE";
        break;
    case 2:
        m_memoryType = 1;
        m_resourceVolume = L"0:/RESOURCE";
        break;
    default:
        break;
    }
    return 1;
}

// The free size of the DIMM (kind 1) or the hard disk; all bits set when it cannot be read.
std::uint64_t QVRDevicePJL::GetAvailableSize(int kind)
{
    if (!opened_)
        return kAllBits;
    const bool dimm = kind == 1;
    const std::uint32_t length = dimm ? 58 : 57;
    char answer[58] = {};
    if (!send(*opened_, pjl::Command(dimm ? "@PJL INQUIRE PSDIMMSIZE" : "@PJL INQUIRE PSHDDSIZE")))
        return kAllBits;
    if (opened_->ReadFull(answer, length) != length)
        return kAllBits;
    return static_cast<std::uint64_t>(pjl::Number(answer + (dimm ? 41 : 40)));
}

// Appends total, used and free memory of the memory type in force.
int QVRDevicePJL::UpdateMemoryStatus(const DeviceData& device)
{
    auto l = std::make_unique<UsbPjlLink>(device);
    l->SetMemoryUsbTimeouts();
    if (!l->Open())
        return 0;
    const bool dimm = m_memoryType == 0;
    const char* line = dimm ? "@PJL INQUIRE PSDIMMSIZE" : "@PJL INQUIRE PSHDDSIZE";
    const std::uint32_t length = dimm ? 58 : 57;
    char answer[58] = {};
    bool ok = send(*l, pjl::Command(line)) && readFixed(*l, answer, length);
    l->Close();
    if (!ok || std::memcmp(answer, line, dimm ? 23 : 22) != 0)
        return 0;
    std::int64_t total = pjl::Number(answer + (dimm ? 25 : 24));
    std::int64_t free = pjl::Number(answer + (dimm ? 41 : 40));
    m_memoryStatus.push_back(InsertComma(static_cast<std::uint64_t>(total)));
    m_memoryStatus.push_back(InsertComma(total > free ? static_cast<std::uint64_t>(total - free) : 0));
    m_memoryStatus.push_back(InsertComma(static_cast<std::uint64_t>(free)));
    return 1;
}

std::wstring QVRDevicePJL::InsertComma(std::uint64_t value)
{
    return pjl::InsertComma(value);
}

// Waits for the device to open again: 1 when it did, 0 when the wait ran out.
int QVRDevicePJL::WaitforDevice(const DeviceData& device)
{
    plat::sleepMs(3000);
    auto attempt = [&] {
        UsbPjlLink l(device);
        if (!l.Open())
            return false;
        l.Close();
        return true;
    };
    const auto& caps = device.devicecaps;
    if (caps.bisrebootafterfmu != 0 || caps.reboottimeout < 1) {
        for (int i = 0; i < kUsbAttempts; ++i) {
            if (attempt())
                return 1;
            plat::sleepMs(3000);
        }
        return 0;
    }
    for (std::uint64_t elapsed = 0; elapsed < caps.reboottimeout; elapsed += 10000) {
        if (attempt())
            return 1;
        plat::sleepMs(10000);
    }
    return 0;
}

// Reads the PCL font table.
int QVRDevicePJL::GetFontInfo(const DeviceData& device)
{
    m_fontCount = 0;
    auto l = open(device);
    if (!l)
        return 0;
    if (!send(*l, pjl::Command("@PJL FSFONTINFO"))) {
        l->Close();
        return 0;
    }
    std::vector<unsigned char> answer(4096, 0);
    std::uint32_t got = readVariable(*l, answer.data(), 4096, 2);
    bool read = got >= 2 && got <= 4096;
    m_fontTable.clear();
    if (read) {
        std::size_t count = (answer[0] << 8) | answer[1];
        std::size_t need = std::min<std::size_t>(2 + 26 * count, 4096);
        if (count >= 1 && got < need)
            got += l->ReadFull(answer.data() + got, static_cast<std::uint32_t>(need - got));
        m_fontTable = pjl::FontTable(answer.data(), got, count);
        m_fontCount = static_cast<int>(m_fontTable.size());
    }
    bool closed = l->Close();
    return read && closed ? 1 : 0;
}

// Reads the PCL macro identifiers and the enabled one.
int QVRDevicePJL::GetMacroInfo(const DeviceData& device, std::uint16_t& enabledMacro)
{
    m_macroCount = 0;
    m_macroTable.clear();
    auto l = open(device);
    if (!l)
        return 0;
    std::vector<unsigned char> answer(4096, 0);
    std::uint32_t got = 0;
    if (send(*l, pjl::Command("@PJL FSMACROINFO")))
        got = readVariable(*l, answer.data(), 4096, 2);
    l->Close();
    if (got < 2)
        return 0;
    enabledMacro = static_cast<std::uint16_t>((answer[0] << 8) | answer[1]);
    std::size_t count = (answer[2] << 8) | answer[3];
    m_macroTable = pjl::MacroTable(answer.data(), got, count);
    m_macroCount = static_cast<int>(m_macroTable.size());
    return 1;
}

int QVRDevicePJL::LoadPSFontFromDevice(const DeviceData& device)
{
    return loadPsResources(device, false);
}

int QVRDevicePJL::LoadPSFormsFromDevice(const DeviceData& device)
{
    return loadPsResources(device, true);
}

// Appends the PostScript fonts or forms of the resource volume to the resource list.
int QVRDevicePJL::loadPsResources(const DeviceData& device, bool forms)
{
    const bool hdd = m_memoryType == 1;
    std::string inquiry =
        std::string("@PJL INQUIRE ") + (forms ? "PSFRMINFO" : "PSFNTINFO") + (hdd ? "=HDD" : "=DIMM");
    const std::uint32_t length = hdd ? 61 : 62;
    auto l = open(device);
    if (!l)
        return 0;
    char answer[62] = {};
    if (!send(*l, pjl::Command(inquiry)) || !readFixed(*l, answer, length)) {
        l->Close();
        return 0;
    }
    const int entries = static_cast<int>(pjl::Number(answer + (hdd ? 28 : 29)));
    const std::int64_t size = static_cast<std::int32_t>(pjl::Number(answer + (hdd ? 44 : 45)));
    std::string path = plat::toCodePage(m_resourceVolume) + (forms ? "/forms" : "/fonts");
    if (!send(*l, pjl::Command("@PJL FSPSDIRLIST NAME=\"" + path + "\"")) || size > 20480 || size < 45) {
        l->Close();
        return 0;
    }
    std::vector<char> listing(static_cast<std::size_t>(size), 0);
    bool ok = readFixed(*l, listing.data(), static_cast<std::uint32_t>(size));
    l->Close();
    if (!ok)
        return 0;
    if (entries > 0)
        pjl::ListingNames(listing.data(), listing.size(), forms ? 1 : 0, m_resourceList);
    return 1;
}

// The waits after a removal on USB; the result of the removal.
int QVRDevicePJL::waitAfterRemoval(const DeviceData& device, int kind)
{
    const bool declared = NetworkEmulation::HasDeclaredRestartTime(device);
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

// Deletes PCL macros, one multi-job when there are several.
int QVRDevicePJL::DeleteMacro(const std::set<std::uint16_t>& ids, const DeviceData& device)
{
    auto l = open(device);
    if (!l) {
        ShowPjlMessage(L"Unable to communicate to device");
        return 0;
    }
    std::size_t i = 0;
    for (std::uint16_t id : ids) {
        std::string bytes = pjl::Command(
            (ids.size() == 1 ? "@PJL FSDELETEMACRO = " : "@PJL FSMULTIDELETEMACRO = ") + std::to_string(id));
        if (ids.size() > 1 && ++i == ids.size())
            bytes += "@PJL FLASH MULTIJOBEND\r\n";
        if (!send(*l, bytes)) {
            ShowPjlMessage(L"Unable to write to device");
            l->Close();
            return 0;
        }
    }
    l->Close();
    return waitAfterRemoval(device, 0);
}

// Deletes PCL fonts, one multi-job when there are several.
int QVRDevicePJL::DeleteFont(const std::set<std::uint16_t>& ids, const DeviceData& device)
{
    auto l = open(device);
    if (!l)
        return 0;
    if (ids.empty()) {
        l->Close();
        return 1;
    }
    std::size_t i = 0;
    for (std::uint16_t id : ids) {
        std::string bytes = pjl::Command(
            (ids.size() == 1 ? "@PJL FSDELETEFONT = " : "@PJL FSMULTIDELETEFONT = ") + std::to_string(id));
        if (ids.size() > 1 && ++i == ids.size())
            bytes += "@PJL FLASH MULTIJOBEND\r\n";
        if (!send(*l, bytes)) {
            ShowPjlMessage(L"Unable to erase from device");
            l->Close();
            return 0;
        }
    }
    l->Close();
    return waitAfterRemoval(device, ids.size() == 1 ? 1 : 2);
}

// Deletes PostScript fonts, then forms, opening the device for each.
int QVRDevicePJL::DeletePSFormFontFromDevice(const DeviceData& device, const std::set<std::wstring>& forms,
                                             const std::set<std::wstring>& fonts)
{
    struct Item {
        std::string name;
        bool form;
    };
    std::vector<Item> items;
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& n : pass == 0 ? fonts : forms) {
            Item it{"", pass == 1};
            if (!pjl::ResourceName(n, it.name)) {
                ShowPjlMessage(L"The name \"" + n +
                               L"\" contains control characters and cannot be sent to the device.");
                continue;
            }
            items.push_back(it);
        }
    }
    const std::size_t total = items.size();
    std::size_t position = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        std::string bytes = pjl::Command(std::string("@PJL ") + (total < 2 ? "PS" : "PSMULTI") +
                                         (it.form ? "DELETEFORM NAME=" : "DELETEFONT NAME=") + it.name);
        if (total >= 2 && position == total - 1)
            bytes += "@PJL FLASH MULTIJOBEND\r\n";
        auto l = open(device);
        if (!l)
            return 0;
        bool written = send(*l, bytes);
        l->Close();
        if (written) {
            ++position;
            continue;
        }
        int answer = UIManager::Instance()->ShowMessageBox(
            it.form ? L"Failed to delete the form" : L"Failed to delete the font", 19, nullptr);
        if (answer == UIManager::kIdYes) {
            --i;
        } else if (answer != UIManager::kIdNo) {
            if (total >= 2 && position > 0)
                endMultiJob(device);
            return 1;
        }
    }
    if (total == 0)
        return 1;
    if (total >= 2 && position > 0 && position < total)
        endMultiJob(device);
    return waitAfterRemoval(device, 3);
}

// Enables macros; over USB several go out on one open device.
int QVRDevicePJL::EnableMacro(const std::set<std::uint16_t>& ids, const DeviceData& device)
{
    if (ids.empty())
        return 1;
    auto l = open(device);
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

// Disables the enabled macro (identifier 65535).
int QVRDevicePJL::DisableMacro(const DeviceData& device)
{
    auto l = open(device);
    if (!l)
        return 0;
    if (!send(*l, pjl::Command("@PJL FSMACROID = 65535"))) {
        ShowPjlMessage(L"Unable to write to device");
        l->Close();
        return 0;
    }
    l->Close();
    plat::sleepMs(4000);
    return 1;
}

// Erases the resource memory and waits for the device.
int QVRDevicePJL::FormatMemory(const DeviceData& device)
{
    auto l = open(device);
    if (!l)
        return 0;
    bool written = send(*l, pjl::ShortCommand("@PJL FLASH FORMAT"));
    l->Close();
    if (!written)
        return 0;
    if (!NetworkEmulation::HasDeclaredRestartTime(device)) {
        plat::sleepMs(20000);
        if (WaitforDevice(device))
            plat::sleepMs(30000);
    }
    return 1;
}

// Asks for a printed list, with the profile the device holds.
int QVRDevicePJL::SendTestPrintCmd(const std::string& listName, const DeviceData& device)
{
    auto l = open(device, false);
    if (!l)
        return 0;
    std::string bytes = pjl::Command("@PJL TEST PRINT = " + listName);
    std::uint32_t written = l->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    plat::sleepMs(2000);
    l->Close();
    return written ? 1 : 0;
}

// Sends the closing line of a multi-job on its own.
void QVRDevicePJL::endMultiJob(const DeviceData& device)
{
    auto l = open(device);
    if (!l)
        return;
    send(*l, std::string(kPjlUel) + "@PJL FLASH MULTIJOBEND\r\n");
    l->Close();
}
