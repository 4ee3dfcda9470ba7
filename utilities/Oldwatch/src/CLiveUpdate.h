// The maker's live-update program: started for the maker's own brand when the manager starts and
// when the machine wakes, only from the unlocked console session; and the note of the printers in
// use that the program reads (the default printer's port, the last job's port and its model).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "FrameParts.h"

namespace oldwatch {

class CLiveUpdate : public ILiveUpdate {
public:
    using Start = std::function<bool(const std::wstring& program, const std::vector<std::wstring>& args)>;
    // Programs start through `start` (the platform's process start unless given).
    explicit CLiveUpdate(Start start = {});
    virtual ~CLiveUpdate() = default;

    // Starts the live-update program without arguments; nothing when the program folder is unknown.
    void ExecLiveUpdate();
    // The session's check, then the start; the wake-up flag is cleared after a start.
    void OnLiveUpdate() override;

    // The program's path in a program folder; a 32-bit manager on a 64-bit system takes the
    // "Program Files (x86)" folder for "Program Files".
    static std::wstring NovrelPath(const std::wstring& programFiles, bool wow64);

private:
    Start m_start;
};

// The model of a printer: the first model subkey of the product key whose name is in its driver's
// name; `model` stays as it was when there is none.
void GetDefaultModelNameOnNovrel(const std::wstring& printer, std::wstring& model);
// The spooler's default printer's port, and its name; both empty when there is none.
std::wstring GetDefaultPrinterPortName(std::wstring& printer);
// Writes the note: the default printer's and the current job's port (their addresses where the
// printer information knows them) and, below the latter, the model without "Veltor ".
void SetLiveUpdateRegValue(const std::wstring& model, const std::wstring& currentPort);

// The user's key of the note.
inline constexpr const wchar_t* kLiveUpdateKey = L"Software\\Veltor\\VeltorPrinterLiveUpdate\\FW";

} // namespace oldwatch
