// The engine's device-sending layer beside CFaxCore's static operations (CFaxCore.h: PrepareAndSend,
// SendToDevice, CheckDeviceAccount, QueryDeviceTxReport): coded pages, the cancel callbacks a fax
// session asks between pages, the capability pre-check, the account probe and the mapping of the
// fax protocol's statuses to the engine's results.
#pragma once

#include "G4Coder.h"

#include "device/SDevice.h"
#include "fax/FaxSdkStatus.h"
#include "fax/ISCallback.h"

#include "plat/types.h"

#include <cstdint>
#include <filesystem>

// A send takes at most 100 pages and names at most 15 addressees.
inline constexpr std::uint32_t kMaxFaxPages = 100;
inline constexpr std::size_t kMaxFaxAddressees = 15;

// One coded page: its T.6 bytes and the scaled page's size.
struct EncodedPage {
    PageData data;
    std::uint32_t size = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Whether the engine's cancel flag is set (read under EngineGlobalLock); false without one.
bool CancelFlagSet(const bool* cancelFlag);

// Stops a session once the engine's cancel flag is set.
class CFuncCancelCallback final : public VeltorFramework::Common::ISCallback {
public:
    explicit CFuncCancelCallback(const bool* cancelFlag) : m_cancelFlag(cancelFlag) {}
    bool onProgress(const VeltorFramework::Common::SFaxProgress&) override
    {
        return !CancelFlagSet(m_cancelFlag);
    }

private:
    const bool* m_cancelFlag;
};

// Stops a session at its first progress report.
class CCancelCallback final : public VeltorFramework::Common::ISCallback {
public:
    bool onProgress(const VeltorFramework::Common::SFaxProgress&) override { return false; }
};

// The engine's result of a fax protocol status.
HRESULT FaxStatusToHResult(VeltorFramework::FaxSDK::FaxSdkStatus status);

// S_OK when the device takes A3 pages, 1 when it does not, otherwise the failure.
HRESULT QueryDeviceCapabilities(const char* address, const wchar_t* community, bool* cancelFlag);

// One job of one blank page for the number "00000" under the account, cancelled at once once the
// page is out: CANCEL when the device took the account, else the account stage's status.
VeltorFramework::FaxSDK::FaxSdkStatus RunAccountProbe(VeltorFramework::Common::SDevice& device,
                                                      const char* userId, const char* password, bool group);

// The debug copies of a prepared page beside the image file: the scaled grey page
// ("<image>.gr.<k>.png"), the 1-bit page ("<image>.bw.<k>.png") and its code ("<image>.bw.<k>.g4").
enum class DebugPage { Grey, Mono, Code };
std::filesystem::path DebugPageFile(const std::filesystem::path& image, DebugPage kind, std::uint32_t page);
// Removes every debug copy of the image's pages.
void RemoveDebugPageFiles(const std::filesystem::path& image);
