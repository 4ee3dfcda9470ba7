// The program the supplies program's browser test drives: a network device (snmpd, its picture and a
// status-monitor document whose order link names the language), a USB device behind a private
// CUPS queue (its document's order link a script), and a saved address nobody answers on; the program started
// with the test's arguments and "/p:" with the USB device's port. The screen closes when standard input ends.
#include <QApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "alertbase/UIConfigMgr.h"
#include "devsim/device.h"
#include "ordersupply/COrderSupplies_isolatedApp.h"
#include "ordersupply/CQVRPopupDlg.h"
#include "ordersupply/UIManager.h"
#include "plat/text.h"
#include "plat/usb_ports.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

namespace fs = std::filesystem;

namespace {

// The whole file.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file of those bytes, its folder made.
void writeFile(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

} // namespace

// Runs the program until standard input ends.
int main(int argc, char** argv)
{
    qvrtest::TempHome home;
    QApplication app(argc, argv);
    const char* pages = std::getenv("QVR_SUPPLIES_PAGES");
    const char* fixtures = std::getenv("QVR_DEVSIM_FIXTURES");
    if (pages == nullptr || fixtures == nullptr)
        return 2;
    // The program folder with its page set.
    const fs::path program = home.root() / "program";
    fs::create_directories(program / "HTML Layouts");
    fs::copy(pages, program / "HTML Layouts",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);

    // The network device: its order link names the user's language.
    qvrtest::LoopbackAddress address;
    const fs::path dir = home.tmp() / "device";
    std::string sm = readFile(fs::path(fixtures) / "sm.xml");
    const std::string link = "<TonerOrder>http://127.0.0.1/order</TonerOrder>";
    const std::size_t at = sm.find(link);
    if (at == std::string::npos)
        return 3;
    sm.replace(at, link.size(), "<TonerOrder>https://shop.example/[LANGUAGE_CODE]/toner</TonerOrder>");
    writeFile(dir / "sm.xml", sm);
    fs::copy_file(fs::path(fixtures) / "printer.png", dir / "printer.png",
                  fs::copy_options::overwrite_existing);
    const std::string xml =
        "<device model=\"X100\"><http><path name=\"/Glintpad/sm.xml\" file=\"sm.xml\" type=\"text/xml\"/>"
        "<path name=\"/images/printer.png\" file=\"printer.png\" type=\"image/png\"/></http>"
        "<snmp community=\"public\"><status>04 00 00 00 0A 14 1E 28</status>"
        "<picture index=\"1\">\"printer.png\"</picture></snmp></device>";
    devsim::Device network(devsim::parseDescription(xml, dir), devsim::Options::at(address.ip()));
    network.start();

    // The USB device and its queue.
    devsim::Description d;
    d.model = "X200";
    d.usb.vendorId = 0x1A2B;
    d.usb.productId = 0x3C4D;
    d.usb.serial = "X200-1";
    d.usb.deviceId = "MFG:Calder;MDL:X200;";
    // Its document's order link is a script, which is no order link: the OEM's takes its place.
    std::string usbSm = readFile(fs::path(fixtures) / "sm.xml");
    usbSm.replace(usbSm.find(link), link.size(),
                  "<TonerOrder>javascript:alert(document.domain)</TonerOrder>");
    d.usb.chunked[0x0D].bytes = usbSm;
    d.usb.vendor[0x02u << 16] = std::string("\x04\0\0\0\x05\x22\x38\x4E", 8);
    d.usb.picture = readFile(fs::path(fixtures) / "printer.png");
    devsim::Options o;
    o.ip = "127.0.0.1";
    o.httpPort = 0;
    o.rawPort = 0;
    o.usbSocket = home.tmp() / "usb.sock";
    devsim::Device usb(d, o);
    usb.start();
    ::setenv("QVR_USB_BACKEND", ("loopback:" + o.usbSocket.string()).c_str(), 1);
    qvrtest::CupsLab lab;
    if (!lab.started() || !lab.add("x200usb", "usb://Calder/X200?serial=X200-1"))
        return 4;
    const std::string port =
        plat::toUtf8(plat::usbPortName(plat::usbPortNumberFor(0x1A2B, 0x3C4D, "X200-1")));

    // The saved list: the two devices and one nobody answers for.
    qvrtest::LoopbackAddress silent;
    std::wstring list =
        plat::fromUtf8("<devicelist><printerinfo printername=\"Lab\" modelname=\"X100\" ipaddress=\"" +
                       address.ip() + "\" portname=\"IP_" + address.ip() +
                       "\" isusb=\"0\" bisfromspooler=\"1\" fullmodelname=\"Veltor X100 Series\"/>"
                       "<printerinfo printername=\"x200usb\" modelname=\"X200\" ipaddress=\"\" portname=\"" +
                       port +
                       "\" isusb=\"1\" bisfromspooler=\"1\"/>"
                       "<printerinfo printername=\"Gone\" modelname=\"X300\" ipaddress=\"" +
                       silent.ip() + "\" portname=\"IP_" + silent.ip() +
                       "\" isusb=\"0\" bisfromspooler=\"1\"/></devicelist>");
    Alert::UIConfigMgr::Instance()->SetConfigData1(L"UI", L"devicelist", list);

    std::vector<std::wstring> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(plat::fromUtf8(argv[i]));
    arguments.push_back(plat::fromUtf8("/p:" + port));
    OrderSupply::UIManager::Instance()->SetProgramFolder(program);

    // The end of the input closes the screen.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) > 0)
            return;
        input.setEnabled(false);
        OrderSupply::UIManager::Instance()->SendMessageToScreen(L"OrderSupplies",
                                                                OrderSupply::CQVRPopupDlg::kClose, 0, 0);
    });
    OrderSupply::COrderSupplies_isolatedApp theApp(arguments, program / "Calder.OrderSupplies.exe");
    theApp.InitInstance();
    theApp.ExitInstance();
    std::cout << (theApp.Showed() ? "screen closed" : "no screen") << std::endl;
    return theApp.Showed() ? 0 : 5;
}
