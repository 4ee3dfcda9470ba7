// The alert window's document: the info read from a device's state and the page file written
// from the installed template.
#include "alertcore/AlertWindowInfo.h"

#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "plat/path.h"
#include "plat/text.h"
#include "plat/xml.h"

using namespace Alert;
namespace fs = std::filesystem;

namespace {

// The attribute of the element the XPath selects in a written page.
std::string attributeOf(const fs::path& file, const std::string& xpath, const char* name)
{
    plat::xml::ParseResult page = plat::xml::parseFile(file);
    xmlNode* n = page.doc ? plat::xml::selectSingle(page.doc.get(), xpath) : nullptr;
    return n != nullptr ? plat::xml::attributeOr(n, name) : "<none>";
}

} // namespace

TEST(AlertWindowDocument, LevelsTonerAndPictureFromTheState)
{
    const unsigned char status[8] = {0x01, 0x00, 0x00, 0x00, 0x0A, 0x14, 0x1E, 0x28};
    DEV_INFO dev;
    dev.printerName = L"Office";
    AlertWindowInfo info;
    info.Fill(dev, true, status, L"Info", L"Ready", L"/data/IMG_DB/10.0.0.5.gif");
    EXPECT_EQ(info.level, AlertWindowInfo::kInformation);
    EXPECT_EQ(info.informationText, L"Ready");
    EXPECT_EQ(info.statusIcon, L"");
    EXPECT_EQ(info.black, L"10");
    EXPECT_EQ(info.cyan, L"20");
    EXPECT_EQ(info.magenta, L"30");
    EXPECT_EQ(info.yellow, L"40");
    EXPECT_EQ(info.deviceImage, L"file/data/IMG_DB/10.0.0.5.gif");
    // A level above 100 is no reading, as the device's 255 is; 100 and 0 are levels.
    const unsigned char outOfRange[8] = {0x01, 0, 0, 0, 101, 200, 254, 255};
    info.Fill(dev, true, outOfRange, L"Info", L"Ready", L"");
    for (const std::wstring* level : {&info.black, &info.cyan, &info.magenta, &info.yellow})
        EXPECT_EQ(*level, L"Not Available");
    const unsigned char edges[8] = {0x01, 0, 0, 0, 100, 0, 1, 99};
    info.Fill(dev, true, edges, L"Info", L"Ready", L"");
    EXPECT_EQ(info.black, L"100");
    EXPECT_EQ(info.cyan, L"0");
    info.Fill(dev, true, status, L"Info", L"Ready", L"/data/IMG_DB/10.0.0.5.gif");
    EXPECT_EQ(info.deviceName, L"Office");
    const struct {
        const wchar_t* levelText;
        int level;
        const wchar_t* icon;
    } levels[] = {
        {L"Warning", AlertWindowInfo::kWarning, L"./images/alert_icon.png"},
        {L"Error", AlertWindowInfo::kError, L"./images/jam_error_icon.png"},
        {L"Error Warning", AlertWindowInfo::kWarning, L"./images/alert_icon.png"},
        {L"", AlertWindowInfo::kInformation, L""},
    };
    for (const auto& l : levels) {
        info.Fill(dev, true, status, l.levelText, L"S", L"/data/IMG_DB/");
        EXPECT_EQ(info.level, l.level) << plat::toUtf8(l.levelText);
        EXPECT_EQ(info.statusIcon, l.icon) << plat::toUtf8(l.levelText);
        EXPECT_EQ(info.deviceImage, L"") << "a folder is no picture";
    }
    info.Fill(dev, false, status, L"Warning", L"S", L"");
    EXPECT_EQ(info.level, AlertWindowInfo::kInformation);
    EXPECT_EQ(info.informationText, L"Cable Off");
    EXPECT_EQ(info.black, L"");
}

TEST(AlertWindowDocument, PageFileFromTheTemplate)
{
    const fs::path dir = qvrtest::currentHome().tmp() / "UIScripts";
    fs::create_directories(dir);
    const fs::path templ = fs::path(QVR_ALERT_PAGES) / "AlertWindow.xml";
    const unsigned char status[8] = {0x02, 0x10, 0, 0, 1, 2, 3, 4};
    DEV_INFO net;
    net.printerName = L"Office";
    net.ipAddress = L"10.0.0.5";
    net.portName = L"socket://10.0.0.5";
    net.modelName = L"QVR T100";
    AlertWindowInfo info;
    info.Fill(net, true, status, L"Warning", L"Toner low", L"/data/IMG_DB/x.gif");
    const fs::path page = dir / plat::toPath(AlertWindowInfo::PageFileName(net.printerName));
    EXPECT_EQ(info.WriteDocument(plat::toWide(templ), plat::toWide(page)), 0);
    EXPECT_EQ(attributeOf(page, "//AlertWindow/printer", "title"), "Alert - Toner low");
    EXPECT_EQ(attributeOf(page, "//AlertWindow/printer", "port"), "");
    EXPECT_EQ(attributeOf(page, "//AlertWindow/printer", "ip"), "10.0.0.5");
    EXPECT_EQ(attributeOf(page, "//AlertWindow/printer/warning/info", "name"), "Toner low");
    EXPECT_EQ(attributeOf(page, "//AlertWindow/printer/warning/info/image", "img2"),
              "./images/alert_icon.png");
    EXPECT_EQ(attributeOf(page, "//AlertWindow/printer/warning/info/toner", "black"), "1");
    EXPECT_EQ(attributeOf(page, "//AlertWindow/printer/warning/info/buttons", "ok"), "OK");
    EXPECT_EQ(attributeOf(page, "//AlertWindow/printer/error", "level"), "<none>");

    DEV_INFO usb = net;
    usb.connectionType = 1;
    usb.portName = L"USB001";
    info.Fill(usb, true, status, L"Error", L"Jam", L"");
    info.WriteDocument(plat::toWide(templ), plat::toWide(page));
    EXPECT_EQ(attributeOf(page, "//AlertWindow/printer", "port"), "USB001");
    EXPECT_EQ(attributeOf(page, "//AlertWindow/printer/error/info", "name"), "Jam");

    // A missing template leaves the page as it was.
    info.Fill(usb, true, status, L"Warning", L"Other", L"");
    EXPECT_EQ(info.WriteDocument(plat::toWide(dir / "none.xml"), plat::toWide(page)), 0);
    EXPECT_EQ(attributeOf(page, "//AlertWindow/printer/error/info", "name"), "Jam");
}

TEST(AlertWindowDocument, PageFileNamesStayInTheFolder)
{
    const std::pair<const wchar_t*, const wchar_t*> names[] = {
        {L"Office", L"alert_Office.xml"},
        {L"\\\\server\\q", L"alert_~00005C~00005Cserver~00005Cq.xml"},
        {L"../x", L"alert_~00002E~00002E~00002Fx.xml"},
        {L"AlertList", L"alert_AlertList.xml"},
        {L"Q-1_a b", L"alert_Q-1_a b.xml"},
    };
    for (const auto& [printer, file] : names)
        EXPECT_EQ(AlertWindowInfo::PageFileName(printer), file);
}
