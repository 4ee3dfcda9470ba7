// A family on a private scheduler for the job and command tests: queues of the model AB-100 (and
// of CD-300), the model's key with the status monitor's program and window class, the model's
// OPTS.DAT, the manager's message texts, the stand-in program under every outside program's path,
// a recording xdg-open first on PATH, and the status monitor's window.
#pragma once

#include "CDataManager.h"
#include "CDefPrnNameMgr.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "FrameLab.h"
#include "ManagerLab.h"

#include "controls/DialogHook.h"
#include "launchprobe/control.h"
#include "plat/text.h"
#include "qvrtest/cupslab.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace owtest {

inline const std::wstring kModelKey = kProductKey + L"\\AB-100";

class JobLab {
public:
    // The queues a-net (10.0.0.5) and b-net (10.0.0.6) of AB-100, c-cd of CD-300 and d-other of
    // another maker, on a scheduler of the test's own; `opts` follows the model's OPTS.DAT.
    explicit JobLab(const std::string& opts = "")
    {
        ok = cups.started();
        ok = ok && cups.add("a-net", "socket://10.0.0.5", ppdOf(lab, "AB-100 Series")) &&
             cups.add("b-net", "socket://10.0.0.6", ppdOf(lab, "AB-100 Series PCL 6")) &&
             cups.add("c-cd", "socket://10.0.0.7", ppdOf(lab, "CD-300 Series")) &&
             cups.add("d-other", "socket://10.0.0.8", ppdOf(lab, "Other Printer")) &&
             cups.setDefault("a-net");
        ::setenv("CUPS_SERVER", cups.server().c_str(), 1);
        Lab::setString(kProductKey, L"Default", L"a-net");
        Lab::setDword(kModelKey, L"NotifyError", 1);
        Lab::setDword(kProductKey + L"\\CD-300", L"NotifyError", 1);
        Lab::setString(kModelKey, L"SMPath", program(L"sm/SMPath"));
        Lab::setString(kModelKey, L"SMClassName", L"AB100SM");
        Lab::setString(kModelKey, L"JobMonPath", program(L"jm/JobMon"));
        writeOpts(opts);
        lab.write("MgrMLang/Mgr_en.trs",
                  "[msg]\nFATAL_ERR_TITLE=Error\nFATAL_ERR_MSG=No printer\nSM_OTHERPORT=Other printer\n"
                  "SM_INSTALLPRINTER=Install the printer\nOK_BUTTON=OK\nBUSY_ERR_TITLE=Busy\n"
                  "BUSY_ERR_MSG=The printer is busy\nGUIDE_ERROR=No guide\nIDS_NOT_RESPOND=Not responding\n"
                  "No Active Window. Please select a window and press the button again.=No active window\n"
                  "Printer driver is not installed, please install the driver...=No driver\n"
                  "USB Printer is not found. Please add the printer=No USB printer\n");
        const std::filesystem::path bin = lab.folder() / "bin";
        launchprobetest::LaunchLog::install(bin / "xdg-open");
        path_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        ::setenv("PATH", (bin.string() + ":" + path_).c_str(), 1);
        ::setenv("QVR_PROGRAM_FILES_DIR", (lab.folder() / "pf").c_str(), 1);
        DialogHook<oldwatch::CMessageDlg>::Set([this](oldwatch::CMessageDlg& d) {
            messages.push_back(plat::toUtf8(d.Message()));
            return oldwatch::CMessageDlg::kIdOk;
        });
    }
    ~JobLab()
    {
        DialogHook<oldwatch::CMessageDlg>::Set({});
        ::setenv("PATH", path_.c_str(), 1);
        ::unsetenv("QVR_PROGRAM_FILES_DIR");
    }

    // The model's OPTS.DAT (ModelName AB-100, the network port monitor); `more` continues its
    // [Model] section and may add sections of its own.
    void writeOpts(const std::string& more) const
    {
        lab.writeOpts("[Model]\nModelName=AB-100\nCompanyName=Veltor\n" + more +
                      "\n[NetworkPort]\nP1=TCPMON.DLL,,,\n");
    }
    // The stand-in program installed under the program folder; its path.
    std::wstring program(const std::wstring& relative) const
    {
        const std::filesystem::path path = lab.folder() / plat::toUtf8(relative);
        launchprobetest::LaunchLog::install(path);
        return plat::fromUtf8(path.string());
    }
    // A manager of the family started on the parts (recording ones unless given).
    std::unique_ptr<Started> start(int smMode = 1, std::function<oldwatch::FrameParts()> parts = {},
                                   const std::string& vendor = "Veltor")
    {
        auto m = std::make_unique<Started>(lab, vendor, smMode, "VeltorMgrTest",
                                           "[Network]\nNetwork1=TCPMON.DLL\n", std::move(parts));
        if (!m->started)
            return m;
        // The data as the job records' printer choice left it.
        oldwatch::gDataMgr.SetCustomDirectory(kProductKey, oldwatch::gDefPrnMgr.GetDefaultModelName());
        oldwatch::gDataMgr.Initialize();
        return m;
    }
    // The starts of the stand-in programs so far.
    std::vector<launchprobetest::Start> starts() const { return launches.read(); }

    Lab lab;
    qvrtest::CupsLab cups;
    launchprobetest::LaunchLog launches;
    std::vector<std::string> messages;
    bool ok = false;

private:
    std::string path_;
};

// An LMJobRecord of a printer and port.
inline oldwatch::LMJobRecord jobRecord(const std::wstring& printer, const std::wstring& port,
                                       std::uint32_t id = 7, const std::wstring& longName = {})
{
    oldwatch::LMJobRecord r{};
    r.jobId = id;
    r.generatedJobId = id + 1;
    oldwatch::SetField(r.printerName, printer);
    oldwatch::SetField(r.portName, port);
    oldwatch::SetField(r.documentName, L"report.pdf");
    oldwatch::SetField(r.vendor, L"LM");
    oldwatch::SetField(r.extra, L"x");
    oldwatch::SetField(r.longPrinterName, longName);
    return r;
}

// Hands a record to the frame as a copy-data message would.
inline plat::LRESULT copyData(oldwatch::CMainFrame& frame, std::uintptr_t kind, const void* data, DWORD size)
{
    plat::COPYDATASTRUCT record{kind, size, data};
    return frame.OnCopyData(record);
}

} // namespace owtest
