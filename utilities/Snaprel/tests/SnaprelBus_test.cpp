// The program through private buses, the device-task daemon and its face, on an X server of the
// test's own and a private scheduler whose backends keep each job: a USB printer's screen-print
// requests print the screen or the active window on its queue, a dock alone is no active window, an
// auto-power-off notice is stored for the tray configurator, a click on its balloon starts the main
// program on the stored port; "/RegServer" and "/UnregServer" write and remove the class.
#include "TavBusFixture.h"

#include "SavedDeviceList.h"
#include "common/EnrollScrPrtDevices.h"
#include "common/TavTaskManager.h"
#include "common/TavTrayBalloon.h"
#include "launchprobe/control.h"
#include "plat/path.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "platbus/activation.h"
#include "platbus/bus.h"
#include "qvrtest/child.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"
#include "qvrtest/xserver.h"
#include "tavbus/TavBusNames.h"

#include <gtest/gtest.h>

#include <QDBusMessage>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

const std::wstring kClassKey = L"SOFTWARE\\Classes\\CLSID\\{C2998D82-0650-445E-8DD5-24885C9BBDD3}";
const std::wstring kProductKey = L"Software\\Calder\\Wexley\\Product";

// Polls `done` every 20 ms for at most 20 s.
template <class F> bool waitFor(F done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
}

// A file's bytes.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether the run has ended (a zombie left to the buses' reaper counts).
bool ended(const std::string& pid)
{
    return qvrtest::processEnded(std::stol(pid));
}

// What pdfinfo and pdfimages say of a document: its page count and each image's "width x height".
struct PdfFacts {
    int pages = 0;
    std::vector<std::string> images;
};
PdfFacts pdfFacts(const std::string& bytes)
{
    const fs::path file = qvrtest::currentHome().tmp() / "job.pdf";
    std::ofstream(file, std::ios::binary) << bytes;
    PdfFacts facts;
    const qvrtest::ChildResult info = qvrtest::runChild("/usr/bin/pdfinfo", {file.string()}, {}, 20000);
    std::smatch m;
    if (std::regex_search(info.out, m, std::regex("Pages:\\s+(\\d+)")))
        facts.pages = std::stoi(m[1]);
    const qvrtest::ChildResult list =
        qvrtest::runChild("/usr/bin/pdfimages", {"-list", file.string()}, {}, 20000);
    std::istringstream lines(list.out);
    std::string line;
    for (int n = 0; std::getline(lines, line); ++n) {
        std::istringstream words(line);
        std::string page, num, type, width, height;
        if (n >= 2 && words >> page >> num >> type >> width >> height)
            facts.images.push_back(width + "x" + height);
    }
    return facts;
}

// Windows of the test on the X server, and the root's active window.
class XWindows {
public:
    explicit XWindows(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr))
    {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    }
    ~XWindows() { xcb_disconnect(c_); }
    // A mapped window at the place, with a title or a dock's type.
    xcb_window_t make(int x, int y, int width, int height, const std::string& title, bool dock)
    {
        const xcb_window_t w = xcb_generate_id(c_);
        const uint32_t values[] = {screen_->white_pixel, 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, static_cast<int16_t>(x),
                          static_cast<int16_t>(y), static_cast<uint16_t>(width),
                          static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        if (!title.empty())
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                                static_cast<uint32_t>(title.size()), title.data());
        if (dock) {
            const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE_DOCK");
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                                1, &type);
        }
        xcb_map_window(c_, w);
        xcb_aux_sync();
        return w;
    }
    // Names the window the active one on the root.
    void activate(xcb_window_t w)
    {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, screen_->root, atom("_NET_ACTIVE_WINDOW"),
                            XCB_ATOM_WINDOW, 32, 1, &w);
        xcb_aux_sync();
    }
    void destroy(xcb_window_t w)
    {
        xcb_destroy_window(c_, w);
        xcb_aux_sync();
    }
    // The shown top-level window of the title; XCB_WINDOW_NONE when there is none.
    xcb_window_t shown(const std::string& title)
    {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, screen_->root), nullptr);
        xcb_window_t found = XCB_WINDOW_NONE;
        const xcb_window_t* children = tree ? xcb_query_tree_children(tree) : nullptr;
        for (int i = 0; tree && i < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++i) {
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr);
            const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
            if (viewable && name(children[i]) == title)
                found = children[i];
        }
        std::free(tree);
        return found;
    }
    // Presses and releases Return in the window, as its user would on its default button.
    void pressReturn(xcb_window_t w)
    {
        const xcb_keycode_t code = keycodeOf(0xff0d);
        for (const uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
            xcb_key_press_event_t e{};
            e.response_type = type;
            e.detail = code;
            e.root = screen_->root;
            e.event = w;
            e.same_screen = 1;
            xcb_send_event(c_, 0, w, type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char*>(&e));
        }
        xcb_aux_sync();
    }

private:
    // A window's _NET_WM_NAME.
    std::string name(xcb_window_t w)
    {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 256), nullptr);
        std::string text;
        if (r)
            text.assign(static_cast<const char*>(xcb_get_property_value(r)),
                        static_cast<std::size_t>(xcb_get_property_value_length(r)));
        std::free(r);
        return text;
    }
    // The first key code that gives the key symbol unshifted.
    xcb_keycode_t keycodeOf(xcb_keysym_t symbol)
    {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
        xcb_keycode_t code = 0;
        if (r) {
            const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(r);
            for (int i = 0; i < count && code == 0; ++i)
                if (symbols[i * r->keysyms_per_keycode] == symbol)
                    code = static_cast<xcb_keycode_t>(setup->min_keycode + i);
        }
        std::free(r);
        return code;
    }
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    // Waits until the server has done every request sent.
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t* c_;
    xcb_screen_t* screen_;
};

// The lines of the trace file the programs share.
std::string traced(const fs::path& trace)
{
    return readFile(trace);
}

// A value of the product's key as another program left it.
std::optional<DWORD> productDword(const wchar_t* name)
{
    plat::RegKey key;
    return key.open(HKEY_CURRENT_USER, kProductKey) == ERROR_SUCCESS ? key.getDword(name) : std::nullopt;
}
std::wstring productString(const wchar_t* name)
{
    plat::RegKey key;
    return key.open(HKEY_CURRENT_USER, kProductKey) == ERROR_SUCCESS ? key.getString(name).value_or(L"")
                                                                     : L"";
}

} // namespace

// The X server (or no display at all), the trace, the scheduler with the queue "ab_usb" of an AB-100
// on USB001, the probe's log, all before the buses (the program the session bus starts inherits
// them), then the buses, the face and the program copied beside the probes and registered.
class SnaprelBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (withDisplay) {
            display.emplace();
            ASSERT_FALSE(display->name().empty());
            display->UseForQt();
        } else {
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                ::unsetenv(name);
        }
        ::setenv("QVR_TRACE", ("file:" + trace.string()).c_str(), 1);
        plat::RegKey usb;
        ASSERT_EQ(usb.create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QVR\\UsbPrinterPorts\\1A2B_3C4D_S1"), ERROR_SUCCESS);
        usb.setDword(L"Port Number", 1);
        usb.setString(L"Serial Number", L"S1");
        lab.emplace(SNAPREL_FIXTURES "/ab100.ppd");
        ASSERT_TRUE(lab->started()) << lab->log();
        ASSERT_TRUE(lab->add("ab_usb", "usb://Calder/AB-100?serial=S1"));
        log.emplace();
        // The user's saved list holds the tasks' devices.
        snapreltest::saveDeviceList({"USB001", "USB009"});
        fs::create_directories(folder);
        fs::copy_file(SNAPREL_PROGRAM, program);
        f.emplace();
        ASSERT_TRUE(f->started()) << f->error();
        ASSERT_TRUE(f->StartFace());
        run("/RegServer");
    }
    void TearDown() override { ::unsetenv("QVR_TRACE"); }

    // Runs the program with the switch to its end.
    void run(const std::string& arg)
    {
        const qvrtest::ChildResult r = qvrtest::runChild(program, {arg}, {}, 30000);
        EXPECT_TRUE(r.ok()) << arg << ": " << r.describe();
    }
    // The printer's USB-print task of the device text on the port: its number, 0 when refused.
    ULONG AddTask(const wchar_t* port, const wchar_t* deviceText)
    {
        EnrollScrPrtDevices enroller;
        enroller.SetScreenPrint(1);
        std::vector<BYTE> monitor(EnrollScrPrtDevices::kMonitorSize);
        ULONG size = static_cast<ULONG>(monitor.size());
        if (!enroller.FillTavUSBMonitor(monitor.data(), &size, port, deviceText))
            return 0;
        return f->AddTask(monitor, CLSID_ScreenPrintNotify);
    }
    // The task's event with bytes 6 and 7 of its data.
    void Fire(ULONG task, int byte6, int byte7)
    {
        QByteArray data(8, '\0');
        data[6] = static_cast<char>(byte6);
        data[7] = static_cast<char>(byte7);
        EXPECT_EQ(f->Control("FireData", {static_cast<uint>(task), 0u, data}), S_OK);
    }
    // The pids of the runs the trace shows.
    std::vector<std::string> Runs() const
    {
        const std::string lines = traced(trace);
        const std::regex started("\\[(\\d+)\\] Snaprel: CommandLine: \\n");
        std::vector<std::string> pids;
        for (auto it = std::sregex_iterator(lines.begin(), lines.end(), started); it != std::sregex_iterator(); ++it)
            pids.push_back((*it)[1].str());
        return pids;
    }

    bool withDisplay = true;
    std::optional<qvrtest::XServer> display;
    const fs::path trace = qvrtest::currentHome().tmp() / "trace.log";
    std::optional<qvrtest::CupsLab> lab;
    std::optional<launchprobetest::LaunchLog> log;
    const fs::path folder = qvrtest::currentHome().tmp() / "prog";
    const fs::path program = folder / "Snaprel";
    std::optional<tavtest::TavBusFixture> f;
};

TEST_F(SnaprelBus, ScreenPrintsNoticesAndBalloonClicksThroughTheFace)
{
    launchprobetest::LaunchLog::install(folder / "Calder.Application");
    launchprobetest::LaunchLog::install(folder / "Pennant.exe");
    {
        plat::RegKey product;
        ASSERT_EQ(product.create(HKEY_CURRENT_USER, kProductKey), ERROR_SUCCESS);
        product.setDword(L"apoballoonshowtime", 5000);
    }

    // The keys and the activation file.
    plat::RegKey key;
    ASSERT_EQ(key.open(HKEY_LOCAL_MACHINE, kClassKey + L"\\LocalServer32"), ERROR_SUCCESS);
    EXPECT_EQ(key.getString(L""), plat::toWide(program));
    ASSERT_EQ(
        key.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Snaprel.TavTaskNotifyCallback_CALDER\\CurVer"),
        ERROR_SUCCESS);
    EXPECT_EQ(key.getString(L""), L"Snaprel.TavTaskNotifyCallback_CALDER.1");
    const fs::path activation = plat::bus::sessionServiceDir(false) /
                                (plat::bus::serviceName(CLSID_ScreenPrintNotify).toStdString() + ".service");
    EXPECT_NE(readFile(activation).find(program.string()), std::string::npos);

    // The printer's USB-print task, its device text holding the model.
    const ULONG task = AddTask(L"USB001", L"MFG:Calder;MDL:AB-100 Series;CLS:PRINTER;");
    ASSERT_NE(task, 0u);
    auto fire = [&](int byte6, int byte7) { Fire(task, byte6, byte7); };
    qvrtest::CupsLab& lab = *this->lab;
    launchprobetest::LaunchLog& log = *this->log;

    // Byte 7 = 1: one page with the whole 640 x 480 screen, turned to the portrait page.
    fire(0, 1);
    ASSERT_TRUE(waitFor([&] { return lab.jobs("ab_usb").size() == 1; })) << traced(trace);
    std::vector<qvrtest::CupsLab::Job> jobs = lab.jobs("ab_usb");
    EXPECT_EQ(jobs[0].title, "ScrGraberPrint");
    PdfFacts facts = pdfFacts(jobs[0].bytes);
    EXPECT_EQ(facts.pages, 1);
    EXPECT_EQ(facts.images, std::vector<std::string>{"480x640"});

    // Byte 7 = 2 with a titled active window: the window alone; with a dock alone: nothing, no box.
    XWindows windows(display->name());
    const xcb_window_t titled = windows.make(40, 30, 300, 200, "Report", false);
    windows.activate(titled);
    fire(0, 2);
    ASSERT_TRUE(waitFor([&] { return lab.jobs("ab_usb").size() == 2; })) << traced(trace);
    jobs = lab.jobs("ab_usb");
    facts = pdfFacts(jobs[1].bytes);
    EXPECT_EQ(facts.pages, 1);
    EXPECT_EQ(facts.images, std::vector<std::string>{"200x300"});
    windows.destroy(titled);
    const xcb_window_t dock = windows.make(0, 440, 640, 40, "Panel", true);
    windows.activate(dock);
    fire(0, 2);
    EXPECT_TRUE(waitFor([&] {
        return traced(trace).find("No Active Window. Please select a window and press the button again.") !=
               std::string::npos;
    }));
    // Byte 7 = 3: nothing either.
    fire(0, 3);

    // A click on a balloon before any notice: the main program without arguments, the balloon's time 0.
    ComPtr<ITavTrayBalloon> balloon;
    ASSERT_EQ(CreateTavServerObject(ITavTrayBalloon::iid, balloon.putVoid()), S_OK);
    ASSERT_EQ(balloon->ShowBalloon(3, 1000, 0, 0, &CLSID_ScreenPrintNotify, &CLSID_ScreenPrintNotify,
                                   L"Power off", L"Printer"),
              S_OK);
    auto click = [&] {
        QDBusMessage m = QDBusMessage::createMethodCall(
            tavbus::ServerName(), QString::fromLatin1(tavbus::kServerPath),
            QString::fromLatin1(tavbus::kFaceRegistryInterface), QStringLiteral("BalloonClicked"));
        m << 3;
        HRESULT hr = E_FAIL;
        plat::bus::call(plat::bus::connection(plat::bus::Bus::System), m, hr);
        EXPECT_EQ(hr, S_OK);
    };
    click();
    std::vector<launchprobetest::Start> starts = log.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, "Calder.Application");
    EXPECT_TRUE(starts[0].args.empty());
    ASSERT_TRUE(waitFor([&] { return productDword(L"apoballoonshowtime") == 0u; }));

    // Byte 6 = 1: the notice stored, the tray configurator started for its balloon.
    {
        plat::RegKey product;
        ASSERT_EQ(product.open(HKEY_CURRENT_USER, kProductKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
        product.setDword(L"apoballoonshowtime", 5000);
    }
    fire(1, 0);
    starts = log.waitFor(2);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].program, "Pennant.exe");
    EXPECT_EQ(starts[1].args, (std::vector<std::string>{"/show_ballon_APO", "/i"}));
    EXPECT_EQ(productString(L"portnumber"), L"USB001");
    EXPECT_EQ(productString(L"mdlname"), L"MFG:Calder;MDL:AB-100 Series;CLS:PRINTER;");
    // The click now starts the main program on that port.
    click();
    starts = log.waitFor(3);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[2].program, "Calder.Application");
    EXPECT_EQ(starts[2].args, (std::vector<std::string>{"/T=2", "/P=USB001"}));
    EXPECT_TRUE(waitFor([&] { return productDword(L"apoballoonshowtime") == 0u; }));

    // The device left the list: its task's request captures and prints nothing.
    snapreltest::saveDeviceList({"USB009"});
    fire(0, 1);
    EXPECT_TRUE(waitFor([&] {
        return traced(trace).find("no device of port USB001 is in the device list; nothing is done") !=
               std::string::npos;
    }));

    // Nothing else was printed, no box was shown.
    EXPECT_EQ(lab.jobs("ab_usb").size(), 2u);
    const std::string lines = traced(trace);
    EXPECT_EQ(lines.find("Printer driver is not installed"), std::string::npos);
    EXPECT_EQ(lines.find("USB Printer is not found"), std::string::npos);

    // Each run the bus started ends by itself once idle.
    const std::vector<std::string> runs = Runs();
    for (const std::string& pid : runs)
        EXPECT_TRUE(waitFor([&] { return ended(pid); })) << "run " << pid << " did not end";
    EXPECT_GE(runs.size(), 1u) << lines;

    // "/UnregServer": the class's keys and file go, the classes root's CLSID key stays.
    run("/UnregServer");
    EXPECT_NE(key.open(HKEY_LOCAL_MACHINE, kClassKey), ERROR_SUCCESS);
    EXPECT_NE(key.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Snaprel.TavTaskNotifyCallback_CALDER"),
              ERROR_SUCCESS);
    EXPECT_EQ(key.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\CLSID"), ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(activation));
}

// A request of a model no queue's driver names, on a port no queue uses: the driver's box, then
// the port's, each still shown a second after it opened until its user presses its button; the
// run goes on serving, so a request right after them prints.
TEST_F(SnaprelBus, TheBoxesWaitForTheirUser)
{
    const ULONG task = AddTask(L"USB009", L"MFG:Calder;MDL:ZZ-900 Series;CLS:PRINTER;");
    const ULONG printable = AddTask(L"USB001", L"MFG:Calder;MDL:AB-100 Series;CLS:PRINTER;");
    ASSERT_NE(task, 0u);
    ASSERT_NE(printable, 0u);
    XWindows windows(display->name());
    Fire(task, 0, 1);
    for (const char* text : {"Printer driver is not installed, please install the driver...",
                             "USB Printer is not found. Please add the printer"}) {
        ASSERT_TRUE(waitFor([&] { return traced(trace).find(text) != std::string::npos; })) << traced(trace);
        ASSERT_TRUE(waitFor([&] { return windows.shown("Screen Print") != XCB_WINDOW_NONE; })) << text;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const xcb_window_t box = windows.shown("Screen Print");
        ASSERT_NE(box, XCB_WINDOW_NONE) << text << " closed by itself";
        if (std::string(text).rfind("Printer driver", 0) == 0) {
            EXPECT_EQ(traced(trace).find("USB Printer is not found"), std::string::npos) << "both boxes at once";
        }
        windows.pressReturn(box);
        EXPECT_TRUE(waitFor([&] { return windows.shown("Screen Print") != box; })) << text << " stays";
    }
    Fire(printable, 0, 1);
    EXPECT_TRUE(waitFor([&] { return lab->jobs("ab_usb").size() == 1; })) << traced(trace);
    const std::vector<std::string> runs = Runs();
    ASSERT_EQ(runs.size(), 1u) << traced(trace);
    EXPECT_TRUE(waitFor([&] { return ended(runs[0]); })) << "the run did not end";
}

// The session bus ending while a box waits: the box goes and the run ends.
TEST_F(SnaprelBus, TheRunEndsWithItsBus)
{
    const ULONG task = AddTask(L"USB009", L"MFG:Calder;MDL:ZZ-900 Series;CLS:PRINTER;");
    ASSERT_NE(task, 0u);
    XWindows windows(display->name());
    Fire(task, 0, 1);
    ASSERT_TRUE(waitFor([&] { return windows.shown("Screen Print") != XCB_WINDOW_NONE; })) << traced(trace);
    const std::vector<std::string> runs = Runs();
    ASSERT_EQ(runs.size(), 1u) << traced(trace);
    f->bus().stopSession();
    EXPECT_TRUE(waitFor([&] { return ended(runs[0]); })) << "the run outlived its bus";
    EXPECT_EQ(windows.shown("Screen Print"), static_cast<xcb_window_t>(XCB_WINDOW_NONE));
}

// Started by the bus where there is no display: each box's text is logged, the request is answered
// and the run ends by itself.
class SnaprelBusWithoutDisplay : public SnaprelBus {
protected:
    SnaprelBusWithoutDisplay() { withDisplay = false; }
};

TEST_F(SnaprelBusWithoutDisplay, TheBoxesAreLoggedAndTheRunEnds)
{
    const ULONG task = AddTask(L"USB009", L"MFG:Calder;MDL:ZZ-900 Series;CLS:PRINTER;");
    ASSERT_NE(task, 0u);
    Fire(task, 0, 1);
    const fs::path journal = f->bus().folder() / "session.log";
    for (const char* text : {"Snaprel: Screen Print: Printer driver is not installed, please install the driver...",
                             "Snaprel: Screen Print: USB Printer is not found. Please add the printer"})
        EXPECT_TRUE(waitFor([&] { return readFile(journal).find(text) != std::string::npos; }))
            << text << " not logged: " << readFile(journal);
    const std::vector<std::string> runs = Runs();
    ASSERT_EQ(runs.size(), 1u) << traced(trace);
    EXPECT_TRUE(waitFor([&] { return ended(runs[0]); })) << "the run did not end";
}
