// Requirement check "CheckSupportedVersion": the device's interface version is not above the one the
// installation supports. The device document's version is kept a short while per device, so page
// evaluations do not fetch it from a silent device again and again on the UI thread. The document
// comes from the source the program sets (the device settings manager's fetch).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "commands/IReqCmd.h"
#include "common/DeviceData.h"

class CheckVersionCmd : public IReqCmd {
public:
    // Registers the check as "CheckSupportedVersion".
    CheckVersionCmd();
    // Unregisters the check.
    ~CheckVersionCmd() override;
    CheckVersionCmd(const CheckVersionCmd&) = delete;
    CheckVersionCmd& operator=(const CheckVersionCmd&) = delete;

    bool Check(std::wstring param) override;

    // Fetches the selected device's configuration document into the text; false when there is none.
    using DocumentSource = std::function<bool(std::wstring& text)>;
    // Sets where the device document comes from; without a source there is no document, and the
    // device-setting check holds.
    static void SetDocumentSource(DocumentSource source);

    // How long a fetched device version is used again, in milliseconds.
    static constexpr std::int64_t kKeepMs = 60000;

private:
    // The "XMLVersion" of the selected device's configuration document; empty when there is none.
    std::optional<double> DocumentVersion(const DeviceData& device);

    std::wstring lastDevice_;
    std::chrono::steady_clock::time_point lastFetch_;
    std::optional<double> lastVersion_;
};
