// Writes the manager's data files for the simulated device's model into a folder, as they are
// installed below the prefix:
//
//   bin/Oldwatch.dat                       the family (vendor, product key, window class, mode)
//   bin/MgrMLang/Mgr_en.trs                the manager's texts (menu, messages, options dialog)
//   share/qvr/oldwatch/<model>/OPTS.DAT    the model's option file
//   share/qvr/oldwatch/<model>/lang/panel_en.trs   the model's panel texts
//
// The model key below the product key names the model's folder with its "SMOptionPath" value
// (<folder>/SMOption). The string tables are UTF-16LE after their byte-order mark.
//
//   oldwatch_datafiles <folder>
#include <plat/text.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr char kModel[] = "QVR M5521cdn";

bool write(const fs::path& file, const std::string& bytes)
{
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

std::string utf16Table(const std::wstring& text)
{
    return "\xFF\xFE" + plat::toUtf16LeBytes(text);
}

const char kDataFile[] = "[Vendor]\r\nMFG=Veltor\r\nPath=SOFTWARE\\Veltor\r\nClassName=VeltorStatusManager\r\nSmMode=1\r\n"
                         "[Network]\r\nNetwork1=Standard TCP/IP Port\r\nNetwork2=Veltor Network Port\r\n";

std::string optionFile()
{
    return std::string("[Model]\r\nModelName=") + kModel + "\r\nMDL=" + kModel +
           "\r\nCompanyName=Veltor\r\nRegKey =SOFTWARE\\Veltor\r\nSmMode=1\r\n"
           "[Language]\r\nLangKey=M5521\r\nDefaultLang=en\r\n"
           "[IO]\r\nPolling_DefInterval=5\r\nSizeOfBuffer=75\r\n"
           "[OPTION]\r\nIsJobMonitior=0\r\nIsNetworkSupported=1\r\nIsTroubleShooting=0\r\nIsNetworkDeviceID=1\r\n"
           "[XML]\r\nIsXML=1\r\nURL=/Glintpad/sm.xml\r\nDefaultHTML=main.html\r\n"
           "[Toner]\r\nIsBuyNow=0\r\nIsTonerStatus=1\r\nColor=1\r\n"
           "[TrayIcon]\r\nIsFindPosition=0\r\n";
}

const wchar_t kManagerTexts[] =
    L"[Menu]\r\nMGR_STATUSMONITOR=Status Monitor\r\nMGR_GUIDE=Troubleshooting Guide\r\nMANUAL=User's Guide\r\n"
    L"MGR_PRN_SETTING=Printer Setting\r\nMGR_DRV_SETTING=Driver Setting\r\nMGR_OPEN=Glintpad\r\nMGR_EXIT=Exit\r\n"
    L"MGR_SETTING=Options\r\nMGR_JOBMONITOR=Job Monitor\r\nMGR_ORDER_SUPPLIES=Order Supplies\r\nMGR_BUYNOW=Buy Now\r\n"
    L"MGR_ERR_TOOLTIP=The printer does not answer\r\nMGR_SCAN_MANAGER=Quillan\r\nMGR_SCAN_MANAGER_OLD=Tolvane\r\n"
    L"[msg]\r\nOK_BUTTON=OK\r\nFATAL_ERR_TITLE=Status Monitor\r\n"
    L"FATAL_ERR_MSG=No printer of this family is installed.\r\n"
    L"BUSY_ERR_TITLE=Status Monitor\r\nBUSY_ERR_MSG=The printer is busy. Try again later.\r\n"
    L"SM_OTHERPORT=The printer's port cannot be monitored.\r\n"
    L"SM_INSTALLPRINTER=Install a printer of this family first.\r\n"
    L"GUIDE_ERROR=The guide cannot be opened.\r\nIDS_NOT_RESPOND=The printer does not respond.\r\n"
    L"[Option]\r\nSM_OPT_CAPTION=Options\r\nSM_OPT_TITLE=Notification\r\nSM_OPT_OK=OK\r\nSM_OPT_CANCEL=Cancel\r\n"
    L"SM_OPT_CHECK_JOBMONITOR=Start the job monitor when a job is printed\r\n"
    L"SM_OPT_SHOW=Show a balloon when a job ends or the printer needs attention\r\n";

const wchar_t kPanelTexts[] =
    L"[Panel]\r\nPANEL_CAPTION=QVR M5521cdn\r\nPANEL_READY=Ready\r\nPANEL_PRINTING=Printing\r\n"
    L"PANEL_ERROR=Error\r\nPANEL_TONER_LOW=Toner low\r\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: oldwatch_datafiles <folder>\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path model = out / "share/qvr/oldwatch" / kModel;
    const bool ok = write(out / "bin/Oldwatch.dat", kDataFile) &&
                    write(out / "bin/MgrMLang/Mgr_en.trs", utf16Table(kManagerTexts)) &&
                    write(model / "OPTS.DAT", optionFile()) &&
                    write(model / "lang/panel_en.trs", utf16Table(kPanelTexts));
    if (!ok) {
        std::fprintf(stderr, "oldwatch_datafiles: cannot write into %s\n", out.c_str());
        return 1;
    }
    return 0;
}
