// The alert list page's device list in AlertList.xml: keys, rewrites, removal and the info items.
#include "alertcore/QVRDeviceFileMgr.h"
#include "alertcore/SortedAlertList.h"

#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "plat/text.h"
#include "plat/xml.h"

using namespace Alert;
namespace fs = std::filesystem;

namespace {

// An entry of a USB device (port) or a network device (address).
DeviceStatusEntry entry(const wchar_t* name, bool usb, const wchar_t* where,
                        const wchar_t* model = L"QVR T100")
{
    DeviceStatusEntry e;
    e.displayName = name;
    e.device.printerName = name;
    e.device.connectionType = usb ? 1 : 0;
    (usb ? e.device.portName : e.device.ipAddress) = where;
    e.device.preferredModelName = model;
    // The picture is cached already: nothing is fetched.
    fs::path images = plat::toUtf8(QVRDeviceFileMgr::Folder(L"IMG_DB"));
    fs::create_directories(images);
    std::ofstream(images / (plat::toUtf8(where) + ".gif")) << "GIF89a";
    return e;
}

// A valid item of a level byte.
AlertStatusItem item(unsigned char level, const wchar_t* message)
{
    AlertStatusItem i;
    i.status[0] = level;
    i.valid = 1;
    i.message = message;
    return i;
}

// The devices of the file: each one's attributes and its info children as "type:status".
struct Device {
    std::map<std::string, std::string> attributes;
    std::vector<std::string> infos;
};
std::vector<Device> read(const fs::path& file)
{
    std::vector<Device> out;
    plat::xml::ParseResult doc = plat::xml::parseFile(file);
    if (!doc.doc)
        return out;
    for (xmlNode* d : plat::xml::selectAll(doc.doc.get(), "//AlertList/sortedlist/device")) {
        Device dev;
        for (xmlAttr* a = d->properties; a != nullptr; a = a->next)
            dev.attributes[reinterpret_cast<const char*>(a->name)] =
                plat::xml::attributeOr(d, reinterpret_cast<const char*>(a->name));
        for (xmlNode* i = d->children; i != nullptr; i = i->next)
            if (plat::xml::isElement(i))
                dev.infos.push_back(plat::xml::attributeOr(i, "type") + ":" +
                                    plat::xml::attributeOr(i, "status"));
        out.push_back(dev);
    }
    return out;
}

} // namespace

TEST(AlertSortedList, KeysRewritesAndRemoval)
{
    const fs::path file = qvrtest::currentHome().tmp() / "AlertList.xml";
    std::ofstream(file) << "<AlertList ticks=\"3\"><states/><sortedlist/></AlertList>";
    std::map<std::wstring, std::vector<AlertStatusItem>> active;
    SortedAlertList list(file, [&active](const std::wstring& key) { return active[key]; });

    const DeviceStatusEntry usb1 = entry(L"Desk;Printer", true, L"USB001");
    const DeviceStatusEntry usb2 = entry(L"Desk;Printer", true, L"USB002");
    const DeviceStatusEntry net = entry(L"Office", false, L"127.0.0.7", L"QVR;X");
    active[L"USB001"] = {item(0x02, L"Toner low"), item(0x04, L"Paper jam"), item(0x03, L"Ready")};
    EXPECT_EQ(list.AddOrUpdate(usb1), 0);
    list.AddOrUpdate(usb2);
    list.AddOrUpdate(net);
    std::vector<Device> devices = read(file);
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].attributes["name"], "DeskPrinter");
    EXPECT_EQ(devices[0].attributes["portname"], "USB001");
    EXPECT_EQ(devices[0].attributes["isUSB"], "1");
    EXPECT_EQ(devices[0].attributes["image"],
              "file" + plat::toUtf8(QVRDeviceFileMgr::Folder(L"IMG_DB")) + "USB001.gif");
    EXPECT_EQ(devices[0].infos, (std::vector<std::string>{"warning:Toner low", "error:Paper jam", ":Ready"}));
    EXPECT_TRUE(devices[1].infos.empty());
    EXPECT_EQ(devices[2].attributes["portname"], "127.0.0.7");
    EXPECT_EQ(devices[2].attributes["model"], "QVRX");
    EXPECT_EQ(devices[2].attributes["isUSB"], "0");
    EXPECT_FALSE(devices[2].attributes["timestamp"].empty());

    EXPECT_EQ(list.FindDevice(usb1), 0);
    EXPECT_EQ(list.FindDevice(usb2), 1);
    // A network device is found by its address alone.
    DeviceStatusEntry renamed = net;
    renamed.displayName = L"Other name";
    EXPECT_EQ(list.FindDevice(renamed), 2);

    // A rewrite keeps one element; without active items the info children stay.
    active[L"USB001"] = {item(0x02, L"Cover open")};
    list.AddOrUpdate(usb1);
    active[L"USB001"].clear();
    list.AddOrUpdate(usb1);
    devices = read(file);
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].infos, (std::vector<std::string>{"warning:Cover open"}));

    list.Append(usb1);
    list.Append(net);
    list.Remove(usb1);
    EXPECT_EQ(list.FindDevice(usb1), -1);
    EXPECT_EQ(list.FindDevice(usb2), 0);
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_EQ(list.Entries()[0].displayName, L"Office");
    // The rest of the file stays.
    plat::xml::ParseResult doc = plat::xml::parseFile(file);
    EXPECT_NE(plat::xml::selectSingle(doc.doc.get(), "//AlertList/states"), nullptr);
}

// Two devices of one model: each element names its own device and address.
TEST(AlertSortedList, TwoDevicesOfOneModelKeepTheirNamesAndAddresses)
{
    const fs::path file = qvrtest::currentHome().tmp() / "AlertList.xml";
    SortedAlertList list(file, [](const std::wstring&) { return std::vector<AlertStatusItem>(); });
    DeviceStatusEntry front = entry(L"Calder QVR T100", false, L"127.0.0.8");
    front.deviceName = L"front desk";
    DeviceStatusEntry back = entry(L"Calder QVR T100", false, L"127.0.0.9");
    back.deviceName = L"back office";
    list.AddOrUpdate(front);
    list.AddOrUpdate(back);
    const std::vector<Device> devices = read(file);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].attributes.at("name"), devices[1].attributes.at("name"));
    EXPECT_EQ(devices[0].attributes.at("printer"), "front desk");
    EXPECT_EQ(devices[0].attributes.at("portname"), "127.0.0.8");
    EXPECT_EQ(devices[1].attributes.at("printer"), "back office");
    EXPECT_EQ(devices[1].attributes.at("portname"), "127.0.0.9");
}

TEST(AlertSortedList, WriteAllSkipsBareEntriesAndADamagedFileIsKeptAside)
{
    const fs::path file = qvrtest::currentHome().tmp() / "AlertList.xml";
    std::ofstream(file) << "<AlertList";
    SortedAlertList list(file, {});
    EXPECT_EQ(list.FindDevice(entry(L"a", false, L"127.0.0.8")), -1);
    DeviceStatusEntry bare = entry(L"bare", false, L"127.0.0.9", L"");
    DeviceStatusEntry status = entry(L"status", false, L"127.0.0.10", L"");
    status.statusText = L"Ready";
    list.Append(bare);
    list.Append(status);
    list.Append(entry(L"model", false, L"127.0.0.11"));
    list.WriteAll();
    std::vector<Device> devices = read(file);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].attributes["name"], "status");
    EXPECT_EQ(devices[1].attributes["name"], "model");
    std::ifstream kept(file.string() + ".damaged");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "<AlertList");
}
