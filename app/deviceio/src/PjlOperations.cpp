// The PJL operations both transports share, on the connection the transport opens.
#include "deviceio/PjlOperations.h"

#include "common/DeviceData.h"
#include "deviceio/PjlLink.h"
#include "localization/LocalizeText.h"
#include "plat/clock.h"
#include "plat/text.h"
#include "uimanager/IUIManagerServices.h"

#include <algorithm>
#include <cstring>

// Translates a message and shows it with the information icon.
void ShowPjlMessage(const std::wstring& text)
{
    std::wstring shown = text;
    LocalizeText(shown);
    IUIManagerServices::Instance()->ShowMessageBox(shown, 64, nullptr);
}

// RebootAfterFMU not required and a time-out given.
bool PjlOperations::HasDeclaredRestartTime(const DeviceData& device)
{
    return device.devicecaps.rebootafterupdate == 0 && device.devicecaps.rebootmaxtimeout != 0;
}

// Writes the whole command.
bool PjlOperations::send(PjlLink& l, const std::string& bytes)
{
    return l.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())) == bytes.size();
}

// Reads a fixed-length answer, with one more try from the start when `retry` is set.
bool PjlOperations::readFixed(PjlLink& l, char* buffer, std::uint32_t length, bool retry)
{
    if (l.ReadFull(buffer, length) == length)
        return true;
    return retry && l.ReadFull(buffer, length) == length;
}

// One transfer, and a second one when the first brought fewer than `least` bytes and the
// transport reads again.
std::uint32_t PjlOperations::readVariable(PjlLink& l, unsigned char* buffer, std::uint32_t length,
                                          std::uint32_t least)
{
    std::uint32_t got = l.ReadOnce(buffer, length);
    if (transport_.rereadShort && got < least)
        got = l.ReadOnce(buffer, length);
    return got;
}

// The file-system code 1 to `highest` of a PSFILESYS answer whose echo matches.
int PjlOperations::fileSystemCode(PjlLink& l, bool retry, char highest)
{
    char answer[26] = {};
    if (!send(l, pjl::Command("@PJL INQUIRE PSFILESYS")) || !readFixed(l, answer, 26, retry))
        return 0;
    if (std::memcmp(answer, "@PJL INQUIRE PSFILESYS", 22) != 0)
        return 0;
    return answer[24] >= '1' && answer[24] <= highest ? answer[24] - '0' : 0;
}

// The free-size field of the DIMM or hard-disk answer, read once.
std::uint64_t PjlOperations::availableSize(PjlLink& l, int kind)
{
    const bool dimm = kind == 1;
    const std::uint32_t length = dimm ? 58 : 57;
    char answer[58] = {};
    if (!send(l, pjl::Command(dimm ? "@PJL INQUIRE PSDIMMSIZE" : "@PJL INQUIRE PSHDDSIZE")))
        return kAllBits;
    if (l.ReadFull(answer, length) != length)
        return kAllBits;
    return static_cast<std::uint64_t>(pjl::Number(answer + (dimm ? 41 : 40)));
}

// The file-system code 1 to 3 with the retry rule; 4 and anything else 0.
int PjlOperations::CheckPSFontSystem(const DeviceData& device)
{
    auto l = openLink(device, Profile::Standard);
    if (!l)
        return 0;
    int code = fileSystemCode(*l, true, '3');
    l->Close();
    return code;
}

// Sets the memory type and the resource volume from the file-system code.
int PjlOperations::GetPSFontSysInfo(const DeviceData& device)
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

// Appends total, used and free memory of the memory type in force.
int PjlOperations::UpdateMemoryStatus(const DeviceData& device)
{
    beforeMemoryStatus(device);
    const bool dimm = m_memoryType == 0;
    const char* line = dimm ? "@PJL INQUIRE PSDIMMSIZE" : "@PJL INQUIRE PSHDDSIZE";
    const std::uint32_t length = dimm ? 58 : 57;
    auto l = openLink(device, Profile::Memory);
    if (!l)
        return 0;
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

std::wstring PjlOperations::InsertComma(std::uint64_t value)
{
    return pjl::InsertComma(value);
}

// Waits for the device to take a connection again: 1 when it did, 0 when the wait ran out.
int PjlOperations::WaitforDevice(const DeviceData& device)
{
    plat::sleepMs(3000);
    auto attempt = [&] {
        auto l = openLink(device, Profile::Keep);
        if (!l)
            return false;
        l->Close();
        return true;
    };
    const auto& caps = device.devicecaps;
    if (caps.rebootafterupdate != 0 || caps.rebootmaxtimeout < 1) {
        for (int i = 0; i < transport_.waitAttempts; ++i) {
            if (attempt())
                return 1;
            plat::sleepMs(3000);
        }
        return 0;
    }
    for (std::uint64_t elapsed = 0; elapsed < caps.rebootmaxtimeout; elapsed += 10000) {
        if (attempt())
            return 1;
        plat::sleepMs(10000);
    }
    return 0;
}

// Reads the PCL font table.
int PjlOperations::GetFontInfo(const DeviceData& device)
{
    m_fontCount = 0;
    auto l = openLink(device, Profile::Standard);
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
int PjlOperations::GetMacroInfo(const DeviceData& device, std::uint16_t& enabledMacro)
{
    m_macroCount = 0;
    m_macroTable.clear();
    auto l = openLink(device, Profile::Standard);
    if (!l)
        return 0;
    std::vector<unsigned char> answer(4096, 0);
    std::uint32_t got = 0;
    if (send(*l, pjl::Command("@PJL FSMACROINFO"))) {
        if (transport_.macroPauseMs)
            plat::sleepMs(transport_.macroPauseMs);
        got = readVariable(*l, answer.data(), 4096, 2);
    }
    l->Close();
    if (got < 2)
        return 0;
    enabledMacro = static_cast<std::uint16_t>((answer[0] << 8) | answer[1]);
    std::size_t count = (answer[2] << 8) | answer[3];
    m_macroTable = pjl::MacroTable(answer.data(), got, count);
    m_macroCount = static_cast<int>(m_macroTable.size());
    return 1;
}

int PjlOperations::LoadPSFontFromDevice(const DeviceData& device)
{
    return loadPsResources(device, false);
}

int PjlOperations::LoadPSFormsFromDevice(const DeviceData& device)
{
    return loadPsResources(device, true);
}

// Appends the PostScript fonts or forms of the resource volume to the resource list.
int PjlOperations::loadPsResources(const DeviceData& device, bool forms)
{
    const bool hdd = m_memoryType == 1;
    std::string inquiry =
        std::string("@PJL INQUIRE ") + (forms ? "PSFRMINFO" : "PSFNTINFO") + (hdd ? "=HDD" : "=DIMM");
    const std::uint32_t length = hdd ? 61 : 62;
    auto l = openLink(device, Profile::Standard);
    if (!l)
        return 0;
    char answer[62] = {};
    if (!send(*l, pjl::Command(inquiry)) || !readFixed(*l, answer, length)) {
        l->Close();
        if (forms && hdd && transport_.reportNoFormList)
            ShowPjlMessage(kNotResponding);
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

int PjlOperations::DeleteMacro(const std::set<std::uint16_t>& ids, const DeviceData& device)
{
    return deletePcl(ids, device, true);
}

int PjlOperations::DeleteFont(const std::set<std::uint16_t>& ids, const DeviceData& device)
{
    return deletePcl(ids, device, false);
}

// Sends the removals on one connection, the last of several closing the multi-job, then waits.
int PjlOperations::deletePcl(const std::set<std::uint16_t>& ids, const DeviceData& device, bool macros)
{
    auto l = openLink(device, Profile::Standard);
    if (!l) {
        if (macros)
            ShowPjlMessage(L"Unable to communicate to device");
        return 0;
    }
    if (!macros && ids.empty()) {
        l->Close();
        return 1;
    }
    const char* one = macros ? "@PJL FSDELETEMACRO = " : "@PJL FSDELETEFONT = ";
    const char* several = macros ? "@PJL FSMULTIDELETEMACRO = " : "@PJL FSMULTIDELETEFONT = ";
    std::size_t i = 0;
    for (std::uint16_t id : ids) {
        std::string bytes = pjl::Command((ids.size() == 1 ? one : several) + std::to_string(id));
        if (ids.size() > 1 && ++i == ids.size())
            bytes += "@PJL FLASH MULTIJOBEND\r\n";
        if (!send(*l, bytes)) {
            ShowPjlMessage(macros ? L"Unable to write to device" : L"Unable to erase from device");
            l->Close();
            return 0;
        }
    }
    l->Close();
    return waitAfterRemoval(device, macros ? 0 : ids.size() == 1 ? 1 : 2);
}

// Deletes PostScript fonts, then forms, each on a connection of its own.
int PjlOperations::DeletePSFormFontFromDevice(const DeviceData& device, const std::set<std::wstring>& forms,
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
        auto l = openLink(device, Profile::Standard);
        if (!l)
            return 0;
        bool written = send(*l, bytes);
        l->Close();
        if (written) {
            ++position;
            continue;
        }
        int answer = IUIManagerServices::Instance()->ShowMessageBox(
            it.form ? L"Failed to delete the form" : L"Failed to delete the font", 19, nullptr);
        if (answer == IUIManagerServices::kIdYes) {
            --i; // the same item again
        } else if (answer != IUIManagerServices::kIdNo) {
            if (total >= 2 && position > 0)
                endMultiJob(device);
            return 1;
        }
    }
    if (total == 0)
        return 1;
    // A skipped item kept the closing line from going out with the last one sent.
    if (total >= 2 && position > 0 && position < total)
        endMultiJob(device);
    return waitAfterRemoval(device, 3);
}

// Disables the enabled macro (identifier 65535).
int PjlOperations::DisableMacro(const DeviceData& device)
{
    auto l = openLink(device, Profile::Standard);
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
int PjlOperations::FormatMemory(const DeviceData& device)
{
    auto l = openLink(device, Profile::Standard);
    if (!l)
        return 0;
    bool written = send(*l, pjl::ShortCommand("@PJL FLASH FORMAT"));
    l->Close();
    if (!written)
        return 0;
    if (!HasDeclaredRestartTime(device)) {
        plat::sleepMs(transport_.formatPauseMs);
        if (WaitforDevice(device))
            plat::sleepMs(30000);
    }
    afterFormat();
    return 1;
}

// Asks for a printed list, with the profile the device holds.
int PjlOperations::SendTestPrintCmd(const std::string& listName, const DeviceData& device)
{
    auto l = openLink(device, Profile::Keep);
    if (!l)
        return 0;
    std::string bytes = pjl::Command("@PJL TEST PRINT = " + listName);
    std::uint32_t written = l->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    plat::sleepMs(2000);
    l->Close();
    return written ? 1 : 0;
}

// Sends the closing line of a multi-job on a connection of its own.
void PjlOperations::endMultiJob(const DeviceData& device)
{
    auto l = openLink(device, Profile::Standard);
    if (!l)
        return;
    send(*l, std::string(kPjlUel) + "@PJL FLASH MULTIJOBEND\r\n");
    l->Close();
}
