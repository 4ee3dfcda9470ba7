// The manager's application object: its command line, its data file and settings, the single
// instance and the hand-over of a request to the instance that runs already.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FrameParts.h"
#include "plat/named.h"
#include "plat/types.h"
#include "platbus/window.h"

namespace oldwatch {

class CMainFrame;

class COldwatchApp {
public:
    // The hand-over record: the pipe name in units 0 to 254, the program name in 255 to 304.
    static constexpr std::size_t kHandOverUnits = 305;
    static constexpr std::size_t kPipeUnits = 255;
    static constexpr std::size_t kProgramUnits = 50;
    static constexpr std::uintptr_t kRecordHandOver = 500;
    static constexpr std::uintptr_t kRecordModel = 2100;
    static constexpr std::size_t kModelUnits = 256;
    static constexpr UINT kCommandOpen = 32771;

    // The line the program was started with, and its arguments (after the program path).
    struct CommandLine {
        std::wstring full;
        std::wstring arguments;
    };
    // The line of an argument vector: an argv[0] naming the executable (or found on the search path)
    // stands for its quoted path ending in the program's name and ".exe"; any other argv[0] (the
    // language monitor's "/<program>") starts the line as given. The arguments follow with blanks.
    static CommandLine CommandLineOf(int argc, char** argv, const std::filesystem::path& executable);

    // The application object of the process is the one made last.
    COldwatchApp();
    virtual ~COldwatchApp();
    COldwatchApp(const COldwatchApp&) = delete;
    COldwatchApp& operator=(const COldwatchApp&) = delete;

    // The start-up: FALSE ends the process without a message (a second instance, a hand-over, a
    // missing or unreadable data file); TRUE when the manager runs.
    BOOL InitInstance(const CommandLine& line);

    // The program and pipe names of the language monitor's line; false for any other line.
    BOOL GetInfoFromCommanLine(const std::wstring& full);
    // Hands the panel program's model request to the window: record 2100 with the model between the
    // first two "%", or the open command when there are not two.
    static void LaunchGlintpad(const plat::bus::FoundWindow& window, const std::wstring& parameter);

    // The data file's values; FALSE at the first missing required one. Registers the autostart.
    BOOL ReadDataFile();
    BOOL ReadDataFile(const std::wstring& path)
    {
        m_dataFilePath = path;
        return ReadDataFile();
    }
    // The autostart entry that starts the program with " /autorun" at log-on.
    void SetRegMgrAutoRun();
    // Moves the notification settings from the model keys to the product key, once.
    void MigrateNotifySettings();
    // Writes a REG_DWORD into an existing key below HKEY_LOCAL_MACHINE.
    static BOOL WriteDWORD(const std::wstring& key, const std::wstring& name, DWORD value);
    // The file's stamped version as "%i.%i.%i.%i"; "1.0.0.0" when it has none.
    static std::wstring GetEXEVersion(const std::wstring& file);

    // The executable the data file lies beside and the autostart entry starts.
    void SetExecutable(const std::filesystem::path& executable) { m_executable = executable; }
    const std::filesystem::path& Executable() const { return m_executable; }

    const std::vector<std::wstring>& NetworkMonitors() const { return m_networkMonitors; }
    const std::vector<std::wstring>& DriverSuffixes() const { return m_driverSuffixes; }
    const std::wstring& ClassName() const { return m_className; }
    const std::wstring& ProductKey() const { return m_productKey; }
    const std::wstring& VendorName() const { return m_vendorName; }
    const std::wstring& DataFilePath() const { return m_dataFilePath; }
    int SmMode() const { return m_smMode; }
    bool IsOssin() const { return m_ossin; }
    bool Is64Bit() const { return m_64bit; }
    void Set64Bit(bool on) { m_64bit = on; }
    const std::wstring& PipeName() const { return m_pipeName; }
    // The names a second instance handed over (record 500).
    void SetHandOverNames(std::wstring pipe, std::wstring program)
    {
        m_pipeName = std::move(pipe);
        m_programName = std::move(program);
    }
    const std::wstring& ProgramName() const { return m_programName; }
    const std::u16string& HandOver() const { return m_handOver; }
    const std::wstring& FamilyDriverName() const { return m_familyDriverName; }
    const std::wstring& Parameter() const { return m_parameter; }
    // The parts the main frame is made with (the program's own unless set).
    void SetFrameParts(std::function<FrameParts()> make) { m_makeParts = std::move(make); }
    CMainFrame* MainFrame() const { return m_frame.get(); }
    // Whether this instance owns the single-instance mutex.
    bool OwnsMutex() const { return m_ownsMutex; }
    // Releases the single-instance mutex (the main frame's end).
    void ReleaseMutex();

protected:
    // The steps after the single instance is had: the printers, the manager data and the main frame.
    virtual BOOL StartManager();

private:
    void FillHandOver();

    std::vector<std::wstring> m_networkMonitors;
    std::vector<std::wstring> m_driverSuffixes;
    std::wstring m_className;
    std::wstring m_productKey;
    std::wstring m_vendorName;
    std::wstring m_dataFilePath;
    int m_smMode = 0;
    bool m_ossin = false;
    bool m_64bit = false;
    std::wstring m_pipeName;
    std::wstring m_programName;
    std::u16string m_handOver = std::u16string(kHandOverUnits, u'\0');
    plat::NamedMutex m_mutex;
    bool m_ownsMutex = false;
    std::wstring m_familyDriverName;
    std::wstring m_parameter;
    std::filesystem::path m_executable;
    std::function<FrameParts()> m_makeParts;
    std::unique_ptr<CMainFrame> m_frame;
};

// The application object of the process; null before one is made.
COldwatchApp* App();

// The display name of the maker's family-wide print driver, where the data file names none.
inline constexpr const wchar_t* kDefaultFamilyDriverName = L"Veltor Universal Print Driver";

} // namespace oldwatch
