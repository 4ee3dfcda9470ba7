// Fuzzes the PJL answer readers: the first byte picks the inquiry, the second the largest transfer a
// read of open length gets (0: all that is left), the rest is what the device sends, read in order.
#include "deviceio/PjlLink.h"
#include "deviceio/PjlOperations.h"
#include "deviceio/PjlText.h"

#include "common/DeviceData.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// A connection that takes every write and answers reads from the fuzz bytes.
class ScriptedLink : public PjlLink {
public:
    ScriptedLink(const std::uint8_t* data, std::size_t size, std::uint32_t transfer)
        : data_(data), size_(size), transfer_(transfer)
    {
    }
    bool Open() override { return true; }
    bool Close() override { return true; }
    std::uint32_t Write(const void*, std::uint32_t length) override { return length; }
    std::uint32_t ReadOnce(void* buffer, std::uint32_t length) override
    {
        return take(buffer, transfer_ ? std::min(length, transfer_) : length);
    }
    std::uint32_t ReadFull(void* buffer, std::uint32_t length) override { return take(buffer, length); }
    std::uint32_t BlockSize() const override { return 4096; }
    bool IsUsb() const override { return false; }

private:
    // Copies up to `length` of the bytes left.
    std::uint32_t take(void* buffer, std::uint32_t length)
    {
        const std::size_t n = std::min<std::size_t>(length, size_ - at_);
        if (n)
            std::memcpy(buffer, data_ + at_, n);
        at_ += n;
        return static_cast<std::uint32_t>(n);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::uint32_t transfer_;
    std::size_t at_ = 0;
};

// The shared operations over the scripted connection, without waits or messages.
class ScriptedOperations : public PjlOperations {
public:
    ScriptedOperations(const std::uint8_t* data, std::size_t size, std::uint32_t transfer)
        : PjlOperations(Transport{.waitAttempts = 1,
                                  .formatPauseMs = 0,
                                  .macroPauseMs = 0,
                                  .rereadShort = true,
                                  .reportNoFormList = false}),
          data_(data), size_(size), transfer_(transfer)
    {
    }
    // The free size through the operations' own reader.
    std::uint64_t availableSizeOf(int kind)
    {
        ScriptedLink l(data_, size_, transfer_);
        return availableSize(l, kind);
    }

protected:
    // One connection serves the whole operation, so answers after the first read follow on.
    std::unique_ptr<PjlLink> openLink(const DeviceData&, Profile) override
    {
        if (used_)
            return nullptr;
        used_ = true;
        return std::make_unique<ScriptedLink>(data_, size_, transfer_);
    }
    int waitAfterRemoval(const DeviceData&, int) override { return 1; }
    int checkBeforeDownload(const DeviceData&, std::uint64_t, DownloadKind) override { return kAddSent; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::uint32_t transfer_;
    bool used_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t op = data[0] % 8;
    const std::uint32_t transfer = data[1] * 16u;
    const std::uint8_t* answer = data + 2;
    const std::size_t length = size - 2;
    DeviceData device;
    ScriptedOperations ops(answer, length, transfer);
    switch (op) {
    case 0: {
        ops.GetFontInfo(device);
        const std::size_t count = length >= 2 ? (answer[0] << 8 | answer[1]) : 0;
        if (ops.m_fontTable.size() > count || ops.m_fontCount != static_cast<int>(ops.m_fontTable.size()))
            __builtin_trap();
        break;
    }
    case 1: {
        std::uint16_t enabled = 0;
        ops.GetMacroInfo(device, enabled);
        if (ops.m_macroTable.size() > 2046 || ops.m_macroCount != static_cast<int>(ops.m_macroTable.size()))
            __builtin_trap();
        break;
    }
    case 2:
    case 3:
        ops.m_memoryType = op == 3 ? 1 : 0;
        ops.m_resourceVolume = op == 3 ? L"0:/RESOURCE" : L"1:/RESOURCE";
        (op == 3 ? ops.LoadPSFormsFromDevice(device) : ops.LoadPSFontFromDevice(device));
        break;
    case 4:
    case 5:
        ops.m_memoryType = op == 5 ? 1 : 0;
        if (ops.UpdateMemoryStatus(device) == 1 && ops.m_memoryStatus.size() != 3)
            __builtin_trap();
        break;
    case 6:
        ops.GetPSFontSysInfo(device);
        ops.availableSizeOf(data[1] & 1 ? 1 : 2);
        break;
    default: {
        const int status = pjl::StatusOf(reinterpret_cast<const char*>(answer), length);
        if (status != 0 && status != 2 && status != 3)
            __builtin_trap();
        std::vector<_LIST_INFO> names;
        pjl::ListingNames(reinterpret_cast<const char*>(answer), length, 0, names);
        pjl::FontTable(answer, length, data[1]);
        pjl::MacroTable(answer, length, 4096);
        pjl::Number(reinterpret_cast<const char*>(answer), std::min<std::size_t>(length, 16));
        break;
    }
    }
    return 0;
}
