// The screen-print program's parts in process: where a picture lies on a page and what of a window
// is captured, the monitor record and the model of a device text, the printer choice over a private
// scheduler's queues with its boxes, and the callback's answers to task objects of our own.
#include "CExecSnaprel.h"
#include "CTavTaskNotifyCallback.h"
#include "SavedDeviceList.h"
#include "ScreenCapture.h"
#include "ScreenPrintLayout.h"
#include "UsbPrintRecord.h"

#include "common/TavRecordWriter.h"
#include "controls/DialogHook.h"
#include "controls/QVRMessageBox.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"
#include "qvrtest/qtapp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using snaprel::ScreenRect;

namespace {

// Writes the fixture PPD under another model's name beside the test's home.
fs::path ppdOf(const std::string& model)
{
    std::ifstream in(SNAPREL_FIXTURES "/ab100.ppd", std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    const fs::path file = qvrtest::currentHome().tmp() / "ppd" / (model + ".ppd");
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::regex_replace(text, std::regex("AB-100"), model);
    return file;
}

// Gives the USB device of the serial number the port number the USB layer keeps for it.
void usbPort(const std::wstring& serial, DWORD number)
{
    plat::RegKey usb;
    ASSERT_EQ(usb.create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QVR\\UsbPrinterPorts\\1A2B_3C4D_" + serial),
              ERROR_SUCCESS);
    usb.setDword(L"Port Number", number);
    usb.setString(L"Serial Number", serial);
}

// An executor whose capture only notes the queue and mode, and whose active window is given.
class NotingExec : public CExecSnaprel {
public:
    bool activeWindow = true;
    std::vector<std::wstring> printed;
    bool IsForegroundWindow() override { return activeWindow; }
    bool StartScreenPrint(const std::wstring& printer, const std::wstring& mode) override
    {
        printed.push_back(printer + L" " + mode);
        return true;
    }
};

// The boxes shown while it lives, answered with OK; the first one's picture is kept as `picture`.png
// when a name is given.
class Boxes {
public:
    explicit Boxes(const char* picture = nullptr) : picture_(picture)
    {
        DialogHook<QVRMessageBox>::Set([this](QVRMessageBox& box) {
            texts.push_back(box.windowTitle().toStdWString() + L": " + box.text().toStdWString() +
                            (box.icon() == QMessageBox::Warning ? L" (!)" : L""));
            if (picture_ != nullptr && !pictured_) {
                box.show();
                QApplication::processEvents();
                const fs::path file = fs::path(QVR_SCREENSHOT_DIR) / (std::string(picture_) + ".png");
                fs::create_directories(file.parent_path());
                box.grab().save(QString::fromStdString(file.string()), "PNG");
                pictured_ = true;
                box.hide();
            }
            return 1;
        });
    }
    ~Boxes() { DialogHook<QVRMessageBox>::Set({}); }
    std::vector<std::wstring> texts;

private:
    const char* picture_;
    bool pictured_ = false;
};

// A task object of ours: the monitor record and data it hands out, and whether its data was asked.
class OurTask : public plat::com::ComObject<ITavTaskInfo> {
public:
    std::vector<BYTE> monitor;
    std::vector<BYTE> data = std::vector<BYTE>(8, 0);
    bool dataAsked = false;
    HRESULT GetMonitor(ULONG size, BYTE* buffer, ULONG* recordSize) override
    {
        *recordSize = static_cast<ULONG>(monitor.size());
        if (monitor.size() > size)
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        std::copy(monitor.begin(), monitor.end(), buffer);
        return S_OK;
    }
    HRESULT SetMonitor(ULONG, const BYTE*) override { return E_NOTIMPL; }
    HRESULT GetData(ULONG size, BYTE* buffer, ULONG* dataSize) override
    {
        dataAsked = true;
        *dataSize = static_cast<ULONG>(data.size());
        std::copy(data.begin(), data.begin() + std::min<std::size_t>(size, data.size()), buffer);
        return S_OK;
    }
    HRESULT Start() override { return S_OK; }
    HRESULT Stop() override { return S_OK; }
    HRESULT Save() override { return S_OK; }
};

// A USB-print monitor record of the size, with the device text and port.
std::vector<BYTE> usbPrintRecord(const std::wstring& deviceText, const std::wstring& port,
                                 std::size_t size = 1844, DWORD type = 0x20001)
{
    std::vector<BYTE> r(size);
    TavRecordWriter w(r.data(), r.size());
    if (size >= 8) {
        w.U32(0, 0x10000);
        w.U32(4, type);
    }
    if (size >= 1064) {
        w.Wide(40, 256, deviceText);
        w.Wide(552, 256, port);
    }
    return r;
}

} // namespace

TEST(SnaprelLayout, PicturesTurnToThePageFitAndCentre)
{
    // A portrait page of 8 x 10 inches at 300 dpi, a landscape one, a square one.
    const snaprel::PrintPage portrait{2400, 3000, 300, 300}, landscape{3000, 2400, 300, 300},
        square{3000, 3000, 300, 300};
    struct Case {
        const char* what;
        unsigned w, h;
        snaprel::PrintPage page;
        bool rotate;
        double x, y, width, height;
    } cases[] = {
        // 95 dpi: 380 x 190 pixels are 4 x 2 inches, turned on a portrait page, natural size, centred.
        {"small landscape on portrait", 380, 190, portrait, true, 3, 3, 2, 4},
        {"small portrait on portrait", 190, 380, portrait, false, 3, 3, 2, 4},
        {"small portrait on landscape", 190, 380, landscape, true, 3, 3, 4, 2},
        {"square page never turns", 380, 190, square, false, 3, 4, 4, 2},
        // 1900 x 950 is 20 x 10 inches: turned to 10 x 20, relatively higher, fitted to 10 inches high.
        {"large landscape fitted to the height", 1900, 950, portrait, true, 1.5, 0, 5, 10},
        // 1520 x 1710 is 16 x 18 inches, relatively wider than the page's 8:10: fitted to 8 wide.
        {"large fitted to the width", 1520, 1710, portrait, false, 0, 0.5, 8, 9},
    };
    for (const Case& c : cases) {
        const snaprel::PicturePlacement p = snaprel::PlacePicture(c.w, c.h, snaprel::kPictureDpi, c.page);
        EXPECT_EQ(p.rotate, c.rotate) << c.what;
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.what;
        EXPECT_NEAR(p.y, c.y, 1e-9) << c.what;
        EXPECT_NEAR(p.width, c.width, 1e-9) << c.what;
        EXPECT_NEAR(p.height, c.height, 1e-9) << c.what;
    }
    // A page without a resolution places nothing.
    EXPECT_EQ(snaprel::PlacePicture(100, 100, 95, {}).width, 0);
}

TEST(SnaprelLayout, WindowsAreCutToTheScreens)
{
    const ScreenRect primary{0, 0, 1280, 1024};
    struct Case {
        const char* what;
        int monitors;
        ScreenRect virtualScreen, window, expected;
    } cases[] = {
        {"inside one screen", 1, primary, {10, 20, 210, 120}, {10, 20, 210, 120}},
        {"past one screen's edges", 1, {-1280, 0, 1280, 1024}, {-100, -50, 1400, 1100}, {0, 0, 1280, 1024}},
        {"two screens side by side", 2, {0, 0, 2560, 1024}, {1200, 10, 2700, 1100}, {1200, 10, 2560, 1024}},
        // The virtual screen starts left of the primary and below it on the other monitor: the window
        // on that monitor keeps its part there.
        {"negative origin", 2, {-1280, 0, 1280, 1200}, {-1500, 100, -200, 1300}, {-1280, 100, -200, 1200}},
        {"above a negative origin", 2, {0, -800, 2560, 1024}, {100, -900, 300, -700}, {100, -800, 300, -700}},
        {"outside", 1, primary, {1300, 0, 1400, 100}, {}},
    };
    for (const Case& c : cases) {
        const ScreenRect bounds = snaprel::CaptureBounds(c.monitors, primary, c.virtualScreen);
        EXPECT_EQ(snaprel::ClipToBounds(c.window, bounds), c.expected) << c.what;
    }
}

TEST(SnaprelRecord, MonitorRecordsAndModels)
{
    snaprel::MonitorRecord r;
    const std::vector<BYTE> usb = usbPrintRecord(L"MFG:Calder;MDL:AB-100 Series;", L"USB001");
    ASSERT_TRUE(snaprel::ReadMonitorRecord(usb.data(), usb.size(), r));
    EXPECT_EQ(r.type, 0x20001u);
    EXPECT_EQ(r.deviceText, L"MFG:Calder;MDL:AB-100 Series;");
    EXPECT_EQ(r.portName, L"USB001");
    // A field without its terminator stops at the field's end.
    std::vector<BYTE> full = usbPrintRecord(L"", L"USB001");
    for (std::size_t at = 40; at < 552; at += 2)
        full[at] = 'x';
    ASSERT_TRUE(snaprel::ReadMonitorRecord(full.data(), full.size(), r));
    EXPECT_EQ(r.deviceText, std::wstring(256, L'x'));
    EXPECT_EQ(r.portName, L"USB001");
    const std::vector<BYTE> shorter = usbPrintRecord(L"", L"", 12);
    ASSERT_TRUE(snaprel::ReadMonitorRecord(shorter.data(), shorter.size(), r));
    EXPECT_TRUE(r.deviceText.empty() && r.portName.empty());
    EXPECT_FALSE(snaprel::ReadMonitorRecord(shorter.data(), 11, r));

    const std::pair<const wchar_t*, const wchar_t*> models[] = {
        {L"MFG:Maker;CMD:GDI;MDL:AB-100 Series;CLS:PRINTER;", L"AB-100"},
        {L"MFG:Maker;MDL:AB-200;CLS:PRINTER;", L"AB-200"},
        {L"MDL: AB-300 Series", L"AB-300"},
        {L"MDL:;CLS:PRINTER;", L""},
        {L"  QVR T100 ", L"QVR T100"},
    };
    for (const auto& [text, model] : models)
        EXPECT_EQ(snaprel::ModelFromDeviceId(text), model) << plat::toUtf8(text);
}

TEST(SnaprelPrinterChoice, TheFirstQueueOfThePortWithTheModelOrTheBoxes)
{
    qvrtest::qtApp();
    usbPort(L"S1", 1);
    usbPort(L"S2", 2);
    qvrtest::CupsLab lab;
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("first", "usb://Calder/XY-900?serial=S1", ppdOf("XY-900").string()));
    ASSERT_TRUE(lab.add("second", "usb://Calder/AB-100?serial=S1", ppdOf("AB-100").string()));
    ASSERT_TRUE(lab.add("other", "usb://Calder/AB-100?serial=S2", ppdOf("CD-300").string()));

    const std::wstring driverBox =
        L"Screen Print: Printer driver is not installed, please install the driver... (!)";
    const std::wstring portBox = L"Screen Print: USB Printer is not found. Please add the printer (!)";
    struct Case {
        const char* what;
        const wchar_t* deviceText;
        const wchar_t* port;
        int mode;
        bool activeWindow;
        std::vector<std::wstring> printed;
        std::vector<std::wstring> boxes;
    } cases[] = {
        {"the second queue of the port",
         L"MFG:Calder;MDL:AB-100 Series;",
         L"USB001",
         1,
         true,
         {L"second -screen"},
         {}},
        {"the port's case ignored", L"MDL:ab-100 Series;", L"usb001", 2, true, {L"second -window"}, {}},
        {"no active window: nothing", L"MDL:AB-100 Series;", L"USB001", 2, false, {}, {}},
        {"a model no driver names",
         L"MFG:Calder;MDL:AB-200;CLS:PRINTER;",
         L"USB001",
         1,
         true,
         {},
         {driverBox}},
        {"a driver of another model on the port", L"MDL:AB-100 Series;", L"USB002", 1, true, {}, {driverBox}},
        {"no queue on the port", L"MDL:AB-100 Series;", L"USB009", 1, true, {}, {driverBox, portBox}},
        {"another mode", L"MDL:AB-100 Series;", L"USB001", 3, true, {}, {}},
    };
    for (const Case& c : cases) {
        Boxes boxes(c.boxes.size() == 2 ? "snaprel-driver-box" : nullptr);
        NotingExec exec;
        exec.activeWindow = c.activeWindow;
        ASSERT_EQ(exec.Printers().size(), 3u);
        EXPECT_EQ(exec.InvokeScreenPrint(c.deviceText, c.port, c.mode), 1);
        EXPECT_EQ(exec.printed, c.printed) << c.what;
        EXPECT_EQ(boxes.texts, c.boxes) << c.what;
    }
    EXPECT_TRUE(fs::exists(fs::path(QVR_SCREENSHOT_DIR) / "snaprel-driver-box.png"));

    // No screen to capture here: a clear error, no print.
    Boxes boxes("snaprel-no-x11-box");
    plat::TraceCapture trace;
    EXPECT_FALSE(snaprel::CaptureAndPrint(snaprel::CaptureMode::Screen, L"second"));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find(L"X11"), std::wstring::npos);
    EXPECT_TRUE(lab.jobs("second").empty());
    // A queue the spooler does not know.
    EXPECT_EQ(snaprel::PrintImages(L"no-such-queue", {}), E_FAIL);
}

TEST(SnaprelPrinterChoice, NoSchedulerLeavesTheTablesEmpty)
{
    qvrtest::qtApp();
    ::setenv("CUPS_SERVER", "127.0.0.1:1", 1);
    plat::TraceCapture trace;
    Boxes boxes;
    NotingExec exec;
    EXPECT_TRUE(exec.Printers().empty());
    EXPECT_TRUE(trace.contains("Try to EnumPrinters() to recovery error"));
    EXPECT_TRUE(trace.contains("In second time, EnumPrinters() failed"));
    EXPECT_TRUE(trace.contains("CExecSnaprel - FindPrinters() failed"));
    exec.InvokeScreenPrint(L"MDL:AB-100;", L"USB001", 1);
    EXPECT_EQ(boxes.texts.size(), 2u);
    ::unsetenv("CUPS_SERVER");
}

// A screen-print request of a task whose device left the list prints nothing and stores no notice,
// nor for another device listed later on its port; once the device is listed again the request is
// served.
TEST(SnaprelCallback, ATaskWhoseDeviceLeftTheListDoesNothing)
{
    qvrtest::qtApp();
    ::setenv("CUPS_SERVER", "127.0.0.1:1", 1);
    auto callback = plat::com::makeObject<CTavTaskNotifyCallback>();
    auto task = plat::com::makeObject<OurTask>();
    task->monitor = usbPrintRecord(L"MDL:AB-100;", L"USB001");
    Boxes boxes;
    plat::RegKey key;
    for (const std::vector<std::string>& listed : {std::vector<std::string>{}, {"USB002"}}) {
        snapreltest::saveDeviceList(listed);
        plat::TraceCapture trace;
        for (const std::vector<BYTE>& data : {std::vector<BYTE>{0, 0, 0, 0, 0, 0, 0, 1},
                                              std::vector<BYTE>{0, 0, 0, 0, 0, 0, 0, 2},
                                              std::vector<BYTE>{0, 0, 0, 0, 0, 0, 1, 0}}) {
            task->data = data;
            EXPECT_EQ(callback->OnEventNotify(1, 0, task.get()), S_OK);
        }
        EXPECT_TRUE(trace.contains("no device of port USB001 is in the device list; nothing is done"));
        EXPECT_TRUE(boxes.texts.empty());
        EXPECT_NE(key.open(HKEY_CURRENT_USER, L"Software\\Calder\\Wexley\\Product"), ERROR_SUCCESS);
    }
    // Another device listed on the port later: the task left by the removed one does nothing for it.
    snapreltest::saveDevices({{"USB001", "AB-200 Series"}});
    {
        plat::TraceCapture trace;
        task->data = {0, 0, 0, 0, 0, 0, 0, 1};
        EXPECT_EQ(callback->OnEventNotify(1, 0, task.get()), S_OK);
        EXPECT_TRUE(trace.contains("no device of port USB001 is in the device list; nothing is done"));
        EXPECT_TRUE(boxes.texts.empty());
    }
    // The task's own device listed again (its model in another form): served.
    snapreltest::saveDevices({{"USB001", "ab-100 Series"}});
    task->data = {0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(callback->OnEventNotify(1, 0, task.get()), S_OK);
    EXPECT_FALSE(boxes.texts.empty());
    boxes.texts.clear();
    // Listed by its port alone, as an older list names it (the port in another case): the request
    // reaches the printer choice, which finds none.
    snapreltest::saveDeviceList({"USB002", "usb001"});
    task->data = {0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(callback->OnEventNotify(1, 0, task.get()), S_OK);
    EXPECT_FALSE(boxes.texts.empty());
    ::unsetenv("CUPS_SERVER");
}

TEST(SnaprelCallback, TaskObjectsOfOurs)
{
    qvrtest::qtApp();
    qvrtest::CupsLab lab;
    ASSERT_TRUE(lab.started()) << lab.log();
    auto callback = plat::com::makeObject<CTavTaskNotifyCallback>();
    EXPECT_EQ(callback->OnEventNotify(1, 0, nullptr), E_FAIL);
    auto task = plat::com::makeObject<OurTask>();
    // An 11-byte monitor record: the data is never asked.
    task->monitor = usbPrintRecord(L"", L"", 11);
    EXPECT_EQ(callback->OnEventNotify(1, 0, task.get()), E_FAIL);
    EXPECT_FALSE(task->dataAsked);
    // Either text missing.
    task->monitor = usbPrintRecord(L"MDL:AB-100;", L"");
    EXPECT_EQ(callback->OnEventNotify(1, 0, task.get()), E_FAIL);
    task->monitor = usbPrintRecord(L"", L"USB001");
    EXPECT_EQ(callback->OnEventNotify(1, 0, task.get()), E_FAIL);
    // Byte 7 = 3 and byte 6 = 0: nothing, no notice stored.
    task->monitor = usbPrintRecord(L"MDL:AB-100;", L"USB001");
    task->data = {0, 0, 0, 0, 0, 0, 0, 3};
    Boxes boxes;
    EXPECT_EQ(callback->OnEventNotify(1, 0, task.get()), S_OK);
    EXPECT_TRUE(task->dataAsked);
    EXPECT_TRUE(boxes.texts.empty());
    plat::RegKey key;
    EXPECT_NE(key.open(HKEY_CURRENT_USER, L"Software\\Calder\\Wexley\\Product"), ERROR_SUCCESS);
    // A status changes nothing.
    EXPECT_EQ(callback->OnStatusNotify(1, 0x10000, task.get()), S_OK);
}
