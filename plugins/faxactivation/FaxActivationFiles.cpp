#include "FaxActivationFiles.h"

#include "FaxFiles.h"
#include "common/ActivationListFile.h"
#include "common/FileUtil.h"
#include "common/TextUtil.h"

#include <plat/text.h>
#include <plat/xml.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A parsed file, or none.
plat::xml::DocPtr loadFile(const std::wstring& path)
{
    return plat::xml::parseFile(fs::path(plat::toUtf8(path))).doc;
}

// An attribute as wide text, empty when it is missing.
std::wstring attributeOf(const xmlNode* node, const char* name)
{
    return plat::fromUtf8(plat::xml::attributeOr(node, name));
}

using ActivationListFile::Attribute;

// The credential entries of a parsed list.
void readCredentials(xmlDoc* doc, FaxCredentialMap& map)
{
    for (xmlNode* node : plat::xml::selectAll(doc, "/activationlist/device")) {
        FaxActivationCredentials record;
        record.userid = attributeOf(node, "userid");
        record.uniqueid = attributeOf(node, "uniqueid");
        record.instanceid = attributeOf(node, "instanceid");
        map[plat::fromUtf8(plat::xml::textOf(node))] = record;
    }
}

// The device records of a parsed list: USB unless "is_usb" says "0".
void readDevices(xmlDoc* doc, FaxDeviceMap& map)
{
    for (xmlNode* node : plat::xml::selectAll(doc, "/activationlist/device")) {
        DeviceData device;
        const std::wstring key = plat::fromUtf8(plat::xml::textOf(node));
        std::string usb;
        if (!plat::xml::attribute(node, "is_usb", usb) || usb != "0") {
            device.isusb = 1;
            device.portname = key;
        } else {
            device.isusb = 0;
            device.ipaddress = key;
        }
        device.modelname = attributeOf(node, "model");
        device.vendorid = static_cast<std::uint16_t>(TextUtil::ParseHex(attributeOf(node, "vid")));
        device.productid = static_cast<std::uint16_t>(TextUtil::ParseHex(attributeOf(node, "pid")));
        map[key] = device;
    }
}

} // namespace

namespace FaxActivationFiles {

// The three files below the folder's "FaxConfig".
std::wstring TaskFilePath(const std::wstring& folder)
{
    return folder + L"/FaxConfig/tav.xml";
}
std::wstring CredentialFilePath(const std::wstring& folder)
{
    return folder + L"/FaxConfig/pcfaxactivationcred.xml";
}
std::wstring DeviceFilePath(const std::wstring& folder)
{
    return folder + L"/FaxConfig/FaxActivatedDeviceInfo.xml";
}

// The list from the file, or an empty file made where there was none or in place of a damaged one,
// which is kept aside.
bool LoadCredentials(const std::wstring& path, FaxCredentialMap& map)
{
    map.clear();
    auto doc = loadFile(path);
    if (!doc) {
        FileUtil::KeepDamagedAside(path);
        FaxFiles::CreateEmpty(path);
        return false;
    }
    readCredentials(doc.get(), map);
    return true;
}

// The list from the file, or an empty file made where there was none or in place of a damaged one,
// which is kept aside.
bool LoadDevices(const std::wstring& path, FaxDeviceMap& map)
{
    map.clear();
    auto doc = loadFile(path);
    if (!doc) {
        FileUtil::KeepDamagedAside(path);
        FaxFiles::CreateEmpty(path);
        return false;
    }
    readDevices(doc.get(), map);
    return true;
}

// A credential list's text into the emptied map.
bool ReadCredentials(const std::string& bytes, FaxCredentialMap& map)
{
    map.clear();
    auto parsed = plat::xml::parseMemory(bytes);
    if (parsed)
        readCredentials(parsed.doc.get(), map);
    return static_cast<bool>(parsed);
}

// A device list's text into the emptied map.
bool ReadDevices(const std::string& bytes, FaxDeviceMap& map)
{
    map.clear();
    auto parsed = plat::xml::parseMemory(bytes);
    if (parsed)
        readDevices(parsed.doc.get(), map);
    return static_cast<bool>(parsed);
}

// "activationlist" with one "device" per entry: user, registration and instance, the key as text.
std::wstring CredentialText(const FaxCredentialMap& map)
{
    std::wstring devices;
    for (const auto& [key, record] : map)
        devices += ActivationListFile::Device(Attribute(L"userid", record.userid) +
                                                  Attribute(L"uniqueid", record.uniqueid) +
                                                  Attribute(L"instanceid", record.instanceid),
                                              key);
    return ActivationListFile::Text(devices);
}

// "activationlist" with one "device" per entry, the key upper-cased as its text.
std::wstring DeviceText(const FaxDeviceMap& map)
{
    std::wstring devices;
    for (const auto& [key, device] : map)
        devices += ActivationListFile::Device(Attribute(L"is_usb", device.isusb != 0 ? L"1" : L"0") +
                                                  Attribute(L"model", device.modelname) +
                                                  Attribute(L"vid", WriteHex(device.vendorid)) +
                                                  Attribute(L"pid", WriteHex(device.productid)),
                                              plat::toUpperAscii(key));
    return ActivationListFile::Text(devices);
}

// The credential list in place of the file.
bool SaveCredentials(const std::wstring& path, const FaxCredentialMap& map)
{
    return ActivationListFile::Save(path, CredentialText(map));
}

// The activated-device list in place of the file.
bool SaveDevices(const std::wstring& path, const FaxDeviceMap& map)
{
    return ActivationListFile::Save(path, DeviceText(map));
}

// The common hexadecimal form.
std::wstring WriteHex(std::uint16_t value)
{
    return TextUtil::WriteHex(value);
}

// ASCII letters folded, everything else compared as it is.
bool CompareNoCase(const std::wstring& a, const std::wstring& b)
{
    return plat::equalsNoCaseAscii(a, b);
}

} // namespace FaxActivationFiles
