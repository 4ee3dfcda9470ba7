// The driver library's entry points: the document events as a table, the fax monitor started from a
// copy of the library beside the launcher stand-in, the job check, the capabilities, the device
// mode's conversion and the driver events against recording siblings.
#include "DriverInternal.h"

#include "faxdriverui/FaxDriverUI.h"

#include <faxcommon/PrinterInfo.h>
#include <faxspool/SpoolerApi.h>

#include "RecordedArgs.h"
#include "TestPdf.h"
#include "qvrtest/child.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/privatebus.h"
#include "qvrtest/systemd1stub.h"

#include <plat/folders.h>
#include <plat/library.h>
#include <plat/text.h>

#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace faxdrv;

int event(int iEsc, ULONG cbIn = 0, void* pvIn = nullptr, ULONG cbOut = 0, void* pvOut = nullptr,
          void* hdc = nullptr)
{
    return DocumentEvent(nullptr, hdc, iEsc, cbIn, pvIn, cbOut, pvOut);
}

TEST(FaxDriverEvents, DocumentEventsAndTheContextsDeviceMode)
{
    for (int iEsc : {14, 15, 0, -1})
        EXPECT_EQ(event(iEsc), 0) << iEsc;
    for (int iEsc : {4, 6, 7, 8, 9, 11, 12})
        EXPECT_EQ(event(iEsc), 1) << iEsc;
    DOCEVENT_CREATEDCPRE create{kDefaultFaxDriver, L"fax", nullptr, FALSE};
    DEVMODEW* out = nullptr;
    EXPECT_EQ(event(DOCUMENTEVENT_CREATEDCPRE, 15, &create, sizeof out, &out), -1);
    EXPECT_EQ(event(DOCUMENTEVENT_CREATEDCPRE, sizeof create, &create, 3, &out), -1);
    EXPECT_EQ(event(DOCUMENTEVENT_CREATEDCPRE, sizeof create, nullptr, sizeof out, &out), -1);
    // Without a device mode: the header and the default private part, only DM_COPIES.
    ASSERT_EQ(event(DOCUMENTEVENT_CREATEDCPRE, sizeof create, &create, sizeof out, &out), 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->dmFields, DM_COPIES);
    EXPECT_EQ(out->dmSize, 220);
    EXPECT_EQ(out->dmDriverExtra, 3556);
    EXPECT_EQ(reinterpret_cast<FaxDevMode*>(out)->fax.dwFlags, FAXPARAM_ASK_BEFORE_SEND);
    int context = 0;
    EXPECT_EQ(event(DOCUMENTEVENT_CREATEDCPOST, 7, &out, 0, nullptr, &context), -1);
    EXPECT_EQ(event(DOCUMENTEVENT_CREATEDCPOST, sizeof out, &out, 0, nullptr, &context), 1);
    // A reset repairs the caller's new device mode; no replacement is handed back.
    FaxDevMode reset;
    InitDevMode(reset);
    reset.dm.dmFields = DM_COLOR | DM_SCALE;
    reset.dm.dmScale = 1000;
    DEVMODEW* newMode = &reset.dm;
    DEVMODEW* replacement = &reset.dm;
    EXPECT_EQ(
        event(DOCUMENTEVENT_RESETDCPRE, sizeof newMode, &newMode, sizeof replacement, &replacement, &context),
        1);
    EXPECT_EQ(replacement, nullptr);
    EXPECT_EQ(reset.dm.dmFields, DM_SCALE | DM_COPIES);
    EXPECT_EQ(reset.dm.dmScale, 400);
    // Documents that start no fax monitor here: job 0, a short DOCINFOW, a post-compound id 0 or
    // none, an unknown context.
    DWORD job = 0;
    EXPECT_EQ(event(DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job, 0, nullptr, &context), 1);
    EXPECT_EQ(event(DOCUMENTEVENT_STARTDOCPOST, 0, nullptr, 0, nullptr, &context), 1);
    for (const auto& [size, name] :
         std::vector<std::pair<int, const wchar_t*>>{{16, L"__$$#CALDER~PostCompound#$$___17"},
                                                     {40, L"__$$#CALDER~PostCompound#$$___0"},
                                                     {40, L"__$$#CALDER~PostCompound#$$__"},
                                                     {40, L"__$$#CALDER~PostCompound#$$___"},
                                                     {40, nullptr}}) {
        DOCINFOW doc{size, name, nullptr, nullptr, 0};
        const DOCINFOW* docPtr = &doc;
        EXPECT_EQ(event(DOCUMENTEVENT_STARTDOCPRE, sizeof docPtr, &docPtr), 1);
    }
    EXPECT_EQ(event(DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr, &context), 1);
    EXPECT_EQ(event(DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr, &context), 1);
}

TEST(FaxDriverEntries, JobCheckAndCapabilities)
{
    DEVQUERYPRINT_INFO info{};
    EXPECT_TRUE(DevQueryPrintEx(&info));
    FaxDevMode other;
    InitDevMode(other);
    other.dm.dmDriverVersion = 0x0100;
    wchar_t text[64] = {};
    info.pDevMode = &other.dm;
    info.pszErrorStr = text;
    info.cchErrorStr = 64;
    EXPECT_FALSE(DevQueryPrintEx(&info));
    EXPECT_EQ(std::wstring(text), L"Invalid DEVMODE structure.");
    EXPECT_EQ(info.cchNeeded, 26u);

    EXPECT_EQ(DrvDeviceCapabilities(nullptr, L"fax", DC_FIELDS, nullptr, nullptr), 0x0019671Fu);
    FaxDevMode publicOnly;
    InitDevMode(publicOnly);
    publicOnly.dm.dmDriverExtra = 0;
    EXPECT_EQ(DrvDeviceCapabilities(nullptr, L"fax", DC_FIELDS, nullptr, &publicOnly.dm), GDI_ERROR);
    struct Case {
        WORD cap;
        DWORD result;
    } cases[] = {{DC_PAPERS, 5},
                 {DC_PAPERSIZE, 5},
                 {DC_MINEXTENT, 2100u | (2790u << 16)},
                 {DC_MAXEXTENT, 2970u | (4200u << 16)},
                 {DC_BINS, 1},
                 {DC_DUPLEX, 0},
                 {DC_SIZE, 220},
                 {DC_EXTRA, 3556},
                 {DC_VERSION, 0x0401},
                 {DC_DRIVER, 0x2503},
                 {DC_BINNAMES, 1},
                 {DC_ENUMRESOLUTIONS, 5},
                 {DC_FILEDEPENDENCIES, 0},
                 {DC_TRUETYPE, 1},
                 {DC_PAPERNAMES, 5},
                 {DC_ORIENTATION, 90},
                 {DC_COPIES, 1},
                 {DC_COLLATE, 0},
                 {DC_COLORDEVICE, 0},
                 {19, GDI_ERROR}};
    for (const Case& c : cases)
        EXPECT_EQ(DrvDeviceCapabilities(nullptr, L"fax", c.cap, nullptr, nullptr), c.result) << c.cap;
    WORD papers[5];
    DrvDeviceCapabilities(nullptr, L"fax", DC_PAPERS, papers, nullptr);
    EXPECT_EQ(std::vector<WORD>(papers, papers + 5), (std::vector<WORD>{9, 8, 12, 1, 5}));
    POINT sizes[5];
    DrvDeviceCapabilities(nullptr, L"fax", DC_PAPERSIZE, sizes, nullptr);
    EXPECT_EQ(sizes[2].x, 2500);
    EXPECT_EQ(sizes[2].y, 3540);
    std::int32_t dpi[10];
    DrvDeviceCapabilities(nullptr, L"fax", DC_ENUMRESOLUTIONS, dpi, nullptr);
    EXPECT_EQ(std::vector<std::int32_t>(dpi, dpi + 10),
              (std::vector<std::int32_t>{202, 196, 203, 196, 202, 196, 203, 196, 203, 195}));
    wchar_t names[5 * 64];
    DrvDeviceCapabilities(nullptr, L"fax", DC_PAPERNAMES, names, nullptr);
    EXPECT_EQ(std::wstring(names + 3 * 64), L"Letter");
    wchar_t bin[24];
    DrvDeviceCapabilities(nullptr, L"fax", DC_BINNAMES, bin, nullptr);
    EXPECT_EQ(std::wstring(bin), L"Automatically Select");
}

TEST(FaxDriverEntries, ConvertDevMode)
{
    FaxDevMode in, out;
    RORADOVURU p;
    InitFaxParam(p);
    const std::wstring name = L"fax";
    InitDevMode(in, &name, &p);
    SetPhoneList(in.fax, {L"0123"});
    struct Case {
        DWORD mode;
        LONG size;
        bool withOut;
        BOOL ok;
        DWORD error;
        LONG sizeAfter;
    } cases[] = {
        {CDM_DRIVER_DEFAULT, 3775, true, FALSE, ERROR_INSUFFICIENT_BUFFER, 3776},
        {CDM_CONVERT351, 3775, true, FALSE, ERROR_INSUFFICIENT_BUFFER, 3776},
        {CDM_CONVERT, 3775, true, FALSE, ERROR_INVALID_PARAMETER, 3775},
        {CDM_CONVERT, 3776, false, FALSE, ERROR_INVALID_PARAMETER, 3776},
        {CDM_CONVERT, 3776, true, TRUE, 0, 3776},
        {CDM_CONVERT351, 4000, true, TRUE, 0, 3776},
        {CDM_DRIVER_DEFAULT, 3776, true, TRUE, 0, 3776},
    };
    for (const Case& c : cases) {
        InitDevMode(out);
        LONG size = c.size;
        faxspool::SetLastError(0);
        EXPECT_EQ(DrvConvertDevMode(L"fax", &in.dm, c.withOut ? &out.dm : nullptr, &size, c.mode), c.ok)
            << c.mode;
        EXPECT_EQ(faxspool::GetLastError(), c.error) << c.mode << " " << c.size;
        EXPECT_EQ(size, c.sizeAfter) << c.mode << " " << c.size;
        if (c.ok && c.mode != CDM_DRIVER_DEFAULT) {
            EXPECT_EQ(PhoneList(out.fax.szzPhones), std::vector<std::wstring>{L"0123"});
        }
        if (c.ok && c.mode == CDM_DRIVER_DEFAULT) {
            EXPECT_EQ(out.dm.dmFields, 0x0019671Fu);
        }
    }
    faxspool::SetLastError(0);
    EXPECT_FALSE(DrvConvertDevMode(L"fax", &in.dm, &out.dm, nullptr, CDM_CONVERT));
    EXPECT_EQ(faxspool::GetLastError(), ERROR_INVALID_PARAMETER);
}

using faxdrvtest::recordedArgs;
using faxdrvtest::waitForRecord;

// A held job of the lab's fax queue with that title: its id.
int heldJob(const qvrtest::CupsLab& lab, const std::string& title, const fs::path& file)
{
    return lab.lp({"-d", "fax", "-H", "hold", "-t", title, file.string()});
}

std::string hex8(unsigned id)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", id);
    return text;
}

TEST(FaxDriverLibrary, StartsTheFaxMonitorBesideItForEachFaxDocument)
{
    qvrtest::CupsLab::Options options;
    options.defaultPpd = FAX_PPD;
    options.faxFilter = FAX_FILTER;
    qvrtest::CupsLab lab(options);
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("fax", "socket://127.0.0.1:9"));
    const fs::path folder = plat::tempDir() / "driver";
    fs::create_directories(folder);
    fs::copy_file(FAX_DRIVER, folder / "FaxDriverUI.so");
    fs::copy_file(FAX_RECORDER, folder / "FaxWatch");
    plat::SharedLibrary driver(folder / "FaxDriverUI.so");
    ASSERT_TRUE(driver) << driver.error();
    const auto documentEvent = driver.function<PFN_DrvDocumentEvent>("DrvDocumentEvent");
    ASSERT_NE(documentEvent, nullptr);
    const fs::path record = plat::tempDir() / "record.txt";
    ::setenv("QVR_RECORD_ARGS", record.c_str(), 1);
    faxutil::HPRINTER printer = nullptr;
    ASSERT_EQ(faxutil::OpenPrinterHandle(L"fax", faxutil::PRINTER_ACCESS_USE, &printer), S_OK);

    const fs::path pdf = faxtest::writeTestPdf(plat::tempDir() / "page.pdf", 1, false);
    struct Case {
        std::string title;
        bool ownJob;       // the monitor is started for the document's own job
        unsigned otherJob; // or for this one
    } cases[] = {
        {"Invoice.pdf", true, 0},
        {"__$$#CALDER~Trailer#$$__", false, 0},
        {"__$$#CALDER~Cancel#$$__", false, 0},
        {"__$$#calder~HEADER#$$__{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}", true, 0},
        {"__$$#CALDER~PostCompound#$$___17", false, 17},
        {"__$$#CALDER~PostCompound#$$___0", false, 0},
        {"__$$#CALDER~PostCompound#$$__", false, 0},
    };
    for (const Case& c : cases) {
        const int job = heldJob(lab, c.title, pdf);
        ASSERT_GT(job, 0) << c.title;
        fs::remove(record);
        int context = 0;
        DOCEVENT_CREATEDCPRE create{kDefaultFaxDriver, L"fax", nullptr, FALSE};
        DEVMODEW* mode = nullptr;
        ASSERT_EQ(documentEvent(printer, &context, DOCUMENTEVENT_CREATEDCPRE, sizeof create, &create,
                                sizeof mode, &mode),
                  1);
        ASSERT_EQ(
            documentEvent(printer, &context, DOCUMENTEVENT_CREATEDCPOST, sizeof mode, &mode, 0, nullptr), 1);
        const std::wstring title = plat::fromUtf8(c.title);
        DOCINFOW doc{sizeof(DOCINFOW), title.c_str(), nullptr, nullptr, 0};
        const DOCINFOW* docPtr = &doc;
        EXPECT_EQ(
            documentEvent(printer, &context, DOCUMENTEVENT_STARTDOCPRE, sizeof docPtr, &docPtr, 0, nullptr),
            1);
        DWORD id = static_cast<DWORD>(job);
        EXPECT_EQ(documentEvent(printer, &context, DOCUMENTEVENT_STARTDOCPOST, sizeof id, &id, 0, nullptr),
                  1);
        EXPECT_EQ(documentEvent(printer, &context, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr), 1);
        if (c.ownJob || c.otherJob)
            EXPECT_EQ(waitForRecord(record, 10000),
                      (std::vector<std::string>{hex8(c.ownJob ? job : c.otherJob), "fax"}))
                << c.title;
        else
            EXPECT_TRUE(waitForRecord(record, 500).empty()) << c.title;
    }
    faxutil::ClosePrinterHandle(printer);
    ::unsetenv("QVR_RECORD_ARGS");
}

// The scheduler's own PPD reader, deprecated for queues but what reads a PPD file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TEST(FaxDriverLibrary, PpdPapersAreThePaperTable)
{
    ppd_file_t* ppd = ppdOpenFile(FAX_PPD);
    ASSERT_NE(ppd, nullptr);
    ASSERT_EQ(static_cast<std::size_t>(ppd->num_sizes), kPaperCount);
    for (std::size_t i = 0; i < kPaperCount; ++i) {
        const ppd_size_t& size = ppd->sizes[i];
        EXPECT_EQ(plat::fromUtf8(size.name), plat::fromUtf16(PaperSizeTable[i].formName));
        EXPECT_EQ(std::lround(size.width * 25.4 / 72), PaperSizeTable[i].widthMm) << size.name;
        EXPECT_EQ(std::lround(size.length * 25.4 / 72), PaperSizeTable[i].lengthMm) << size.name;
    }
    ppdClose(ppd);
}
#pragma GCC diagnostic pop

std::vector<std::string> lines(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST(FaxDriverLibrary, DriverEventsRegisterTheSiblingsAndControlTheFaxServer)
{
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    qvrtest::Systemd1Stub systemd;
    ASSERT_TRUE(systemd.started()) << systemd.error();
    systemd.addUnit("faxrelay.service", {"multi-user.target"});
    // Laid out as installed: the engine and the device browser in the library folder beside the
    // driver's.
    const fs::path folder = plat::tempDir() / "driver" / "bin";
    fs::create_directories(folder);
    fs::create_directories(folder.parent_path() / "lib");
    fs::copy_file(FAX_DRIVER, folder / "FaxDriverUI.so");
    for (const char* name : {"FaxAgent.so", "FaxAgentUI.so", "FaxVerb.so"})
        fs::copy_file(FAX_SIBLING, folder / name);
    for (const char* name : {"FaxCore.so", "DevFinder.so"})
        fs::copy_file(FAX_SIBLING, folder.parent_path() / "lib" / name);
    fs::copy_file(FAX_SIBLING_PROGRAM, folder / "FaxRelay");
    const fs::path events = plat::tempDir() / "events.txt";
    ::setenv("QVR_DRIVER_EVENTS", events.c_str(), 1);
    plat::SharedLibrary driver(folder / "FaxDriverUI.so");
    ASSERT_TRUE(driver) << driver.error();
    const auto driverEvent = driver.function<PFN_DrvDriverEvent>("DrvDriverEvent");
    ASSERT_NE(driverEvent, nullptr);

    EXPECT_TRUE(driverEvent(DRIVER_EVENT_INITIALIZE, 3, nullptr, 0));
    EXPECT_EQ(lines(events),
              (std::vector<std::string>{"FaxCore.so DllRegisterServer", "DevFinder.so DllRegisterServer",
                                        "FaxAgent.so DllRegisterServer", "FaxAgentUI.so DllRegisterServer",
                                        "FaxVerb.so DllRegisterServer", "FaxRelay -Service"}));
    const auto calls = systemd.calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "StartUnit faxrelay.service"), calls.end());
    EXPECT_EQ(systemd.activeState("faxrelay.service"), "active");

    fs::remove(events);
    EXPECT_TRUE(driverEvent(DRIVER_EVENT_DELETE, 3, nullptr, 0));
    EXPECT_EQ(systemd.activeState("faxrelay.service"), "inactive");
    EXPECT_EQ(lines(events), (std::vector<std::string>{
                                 "FaxRelay -UnregServer", "FaxCore.so DllUnregisterServer",
                                 "DevFinder.so DllUnregisterServer", "FaxAgent.so DllUnregisterServer",
                                 "FaxAgentUI.so DllUnregisterServer", "FaxVerb.so DllUnregisterServer"}));
    // Other events do nothing.
    fs::remove(events);
    EXPECT_TRUE(driverEvent(3, 3, nullptr, 0));
    EXPECT_FALSE(fs::exists(events));
    ::unsetenv("QVR_DRIVER_EVENTS");
}

} // namespace
