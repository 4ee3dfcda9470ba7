// Test fixtures of the supplies program: a UI manager that records the page calls, the saved device
// list and the screen document of a test's home, and simulated network devices on loopback
// addresses of their own.
#pragma once

#include "alertbase/IUIManager.h"
#include "alertbase/Localize.h"
#include "alertbase/SingletonLogger.h"
#include "alertbase/UIConfigMgr.h"
#include "common/FileUtil.h"
#include "devsim/device.h"
#include "ordersupply/GetDevImgHandler.h"
#include "ordersupply/OrderSupplies.h"
#include "plat/text.h"
#include "plat/usb_ports.h"
#include "plat/xml.h"
#include "qvrtest/confighome.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace supplies_test {

namespace fs = std::filesystem;

// The pages the program copies into the user's folder.
inline fs::path layoutFolder()
{
    return fs::path(QVR_SUPPLIES_PAGES);
}

inline std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// The user's data folder.
inline fs::path dataFolder()
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder()));
}

// A UI manager that files the logic class and records the script functions called.
class RecordingUIManager : public Alert::IUIManager {
public:
    int Initialize() override { return 1; }
    int UnInitialize() override { return 1; }
    int RegisterLogicClass(const wchar_t* screen, Alert::ILogicClass* logic) override
    {
        registered[screen] = logic;
        return 1;
    }
    int UnRegisterLogicClass(const wchar_t* screen) override
    {
        registered.erase(screen);
        return 1;
    }
    int showModalDlg(const wchar_t*, const wchar_t*, wchar_t*) override { return 1; }
    int callJavaScript(const wchar_t* function, DISPPARAMS*, VARIANT*, const wchar_t* screen) override
    {
        calls.push_back(std::wstring(screen) + L"." + function);
        return 1;
    }
    int onExternalEvent(const wchar_t*, const wchar_t*, const wchar_t*, wchar_t*) override { return 0; }
    int initializeScreen(const wchar_t*, wchar_t*) override { return 0; }
    int NaviageToUrl(const wchar_t*) override { return 0; }
    Alert::Localize* GetLocalizeManager() override { return Alert::Localize::Instance(); }
    Alert::ILogger* GetLogger() override { return Alert::SingletonLogger::Instance(); }
    long SendMessageToScreen(const wchar_t*, unsigned, std::uintptr_t, std::intptr_t) override { return 0; }

    std::map<std::wstring, Alert::ILogicClass*> registered;
    std::vector<std::wstring> calls;
};

// A network device of the line: status word, picture name and the status-monitor document over
// HTTP, on an address of its own.
class NetworkDevice {
public:
    // `snmp` and `http` are the inner parts of the description's elements.
    NetworkDevice(const std::string& model, const std::string& snmp, const std::string& http,
                  const std::string& community = "public")
    {
        folder_ = qvrtest::currentHome().tmp() / ("device-" + address_.ip());
        fs::create_directories(folder_);
        fs::copy_file(QVR_DEVSIM_FIXTURES "/sm.xml", folder_ / "sm.xml",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(QVR_DEVSIM_FIXTURES "/printer.png", folder_ / "printer.png",
                      fs::copy_options::overwrite_existing);
        const std::string xml = "<device model=\"" + model + "\"><http>" + http +
                                "</http><snmp community=\"" + community + "\">" + snmp + "</snmp></device>";
        device_ = std::make_unique<devsim::Device>(devsim::parseDescription(xml, folder_),
                                                   devsim::Options::at(address_.ip()));
        device_->start();
    }
    // A device with the status bytes, the picture and the document of devsim's fixtures.
    static std::unique_ptr<NetworkDevice> standard(const std::string& model, const std::string& status)
    {
        return std::make_unique<NetworkDevice>(
            model, "<status>" + status + "</status><picture index=\"1\">\"printer.png\"</picture>",
            "<path name=\"/Glintpad/sm.xml\" file=\"sm.xml\" type=\"text/xml\"/>"
            "<path name=\"/images/printer.png\" file=\"printer.png\" type=\"image/png\"/>");
    }
    const std::string& ip() const { return address_.ip(); }
    std::wstring wip() const { return plat::fromUtf8(address_.ip()); }
    const fs::path& folder() const { return folder_; }
    devsim::Device& device() { return *device_; }

private:
    qvrtest::LoopbackAddress address_;
    fs::path folder_;
    std::unique_ptr<devsim::Device> device_;
};

// A printer attached by USB (devsim's USB side through the loopback backend) and its spooler queue
// in a private scheduler.
class UsbPrinter {
public:
    // `queue` is the spooler printer's name; the description's USB side is filled in by `setUp`.
    explicit UsbPrinter(std::string queue, std::string serial = "X200-1")
        : queue_(std::move(queue)), serial_(serial)
    {
        description.model = "X200";
        description.usb.vendorId = 0x1A2B;
        description.usb.productId = 0x3C4D;
        description.usb.serial = serial_;
        description.usb.deviceId = "MFG:Calder;MDL:X200;";
        description.usb.chunked[0x0D].bytes = readFile(QVR_DEVSIM_FIXTURES "/sm.xml");
        description.usb.vendor[0x02u << 16] = std::string("\x04\0\0\0\x0C\x22\x38\x4E", 8);
    }
    // A listing's picture fetch reads the device and the environment: it ends before either goes.
    ~UsbPrinter()
    {
        OrderSupply::GetDevImgHandler::StopFetches();
        ::unsetenv("QVR_USB_BACKEND");
    }
    // Starts the device and its queue; false (with the reason) when the scheduler does not take it.
    ::testing::AssertionResult start()
    {
        devsim::Options o;
        o.ip = "127.0.0.1";
        o.httpPort = 0;
        o.rawPort = 0;
        o.usbSocket = qvrtest::currentHome().tmp() / ("usb-" + serial_ + ".sock");
        device_ = std::make_unique<devsim::Device>(description, o);
        device_->start();
        ::setenv("QVR_USB_BACKEND", ("loopback:" + o.usbSocket.string()).c_str(), 1);
        if (!lab_.started())
            return ::testing::AssertionFailure() << lab_.log();
        if (!lab_.add(queue_, "usb://Calder/X200?serial=" + serial_))
            return ::testing::AssertionFailure() << "lpadmin: " << lab_.log();
        return ::testing::AssertionSuccess();
    }
    // The port the spooler names the printer's.
    std::wstring port() const
    {
        return plat::usbPortName(
            plat::usbPortNumberFor(description.usb.vendorId, description.usb.productId, serial_));
    }
    // The saved list's entry.
    std::string entry() const
    {
        return "<printerinfo printername=\"" + queue_ + "\" modelname=\"X200\" ipaddress=\"\" portname=\"" +
               plat::toUtf8(port()) + "\" isusb=\"1\" bisfromspooler=\"1\"/>";
    }
    // The vendor requests the device took, each its 3 bytes.
    std::vector<std::string> vendorRequests() const
    {
        std::vector<std::string> out;
        for (const devsim::UsbRecord& r : device_->records().usb())
            if (r.kind == devsim::UsbRecord::Kind::Vendor)
                out.push_back(r.data);
        return out;
    }
    devsim::Device& device() { return *device_; }

    devsim::Description description;

private:
    std::string queue_;
    std::string serial_;
    qvrtest::CupsLab lab_;
    std::unique_ptr<devsim::Device> device_;
};

// A saved list entry of a network device from the spooler.
inline std::string entry(const std::string& printer, const std::string& model, const std::string& ip,
                         const std::string& more = "")
{
    return "<printerinfo printername=\"" + printer + "\" modelname=\"" + model + "\" ipaddress=\"" + ip +
           "\" portname=\"IP_" + ip + "\" isusb=\"0\" bisfromspooler=\"1\" " + more + "/>";
}

// The user's configuration with the saved device list, and the screen document in the page folder.
class SuppliesHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        config_ = std::make_unique<qvrtest::ConfigHome>(qvrtest::uiSection("<appdata/>"));
        const fs::path pages = dataFolder() / "UIScripts";
        fs::create_directories(pages / "IMG_DB");
        fs::copy_file(layoutFolder() / "OrderSupplies.xml", pages / "OrderSupplies.xml",
                      fs::copy_options::overwrite_existing);
        writeFile(pages / "IMG_DB" / "default.gif", "GIF89a default");
    }
    void TearDown() override
    {
        // A USB device's listing starts a picture fetch; its workers end before the device and home go.
        OrderSupply::GetDevImgHandler::StopFetches();
        OrderSupply::GetDevImgHandler::SetProgramCompletion({});
        Alert::UIConfigMgr::DestroyInstance();
        Alert::Localize::DestroyInstance();
        config_.reset();
    }
    // Stores the entries as the main program's saved list.
    static void saveDeviceList(const std::string& entries)
    {
        std::wstring text = plat::fromUtf8("<devicelist>" + entries + "</devicelist>");
        Alert::UIConfigMgr::Instance()->SetConfigData1(L"UI", L"devicelist", text);
    }
    // The screen document as the page reads it.
    static plat::xml::DocPtr screenDocument(const OrderSupply::OrderSupplies& logic)
    {
        return std::move(plat::xml::parseFile(plat::toUtf8(logic.DocumentPath())).doc);
    }
    // The value of an attribute of every element an XPath selects.
    static std::vector<std::string> attributes(const plat::xml::DocPtr& doc, const std::string& xpath,
                                               const std::string& name)
    {
        std::vector<std::string> out;
        for (xmlNode* n : plat::xml::selectAll(doc.get(), xpath))
            out.push_back(plat::xml::attributeOr(n, name));
        return out;
    }

    std::unique_ptr<qvrtest::ConfigHome> config_;
};

} // namespace supplies_test
