#include "SpoolerListSync.h"

#include <filesystem>
#include <map>

#include "OEMFramework/COEMManager.h"
#include "ProgramStarter.h"
#include "TandryFiles.h"
#include "XmlDocument.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"

// The OEM's main program name, a bare file name.
SpoolerListSync::SpoolerListSync()
    : program_(PCScanConfig::OemProgramName(L"oem.paths.apppaths.properties.qvrapp_exe_name"))
{
}

// The queues whose driver names a maker of the OEM description; a network port's address looked
// up (the ports enumerated once).
void SpoolerListSync::GetSpoolerPrinters(SpoolerPrinterList& printers)
{
    printers.clear();
    std::vector<Spooler::Printer> queues;
    if (!Spooler::EnumPrinters(queues))
        return;
    std::vector<Spooler::Port> ports;
    Spooler::EnumPorts(ports);
    SpoolerPrinterList found;
    for (const Spooler::Printer& q : queues) {
        COEMManager oem;
        oem.Initialize();
        std::wstring mfg;
        const long supported = oem.IsSupportedManufacturer(q.driverName, mfg);
        oem.UnInitialize();
        if (supported < 0)
            continue;
        SpoolerPrinterRecord r;
        r.name = q.name;
        r.port = q.portName;
        r.driver = q.driverName;
        r.model = q.driverName;
        r.mfg = mfg;
        r.isnet = IsTcpMonitorPort(r.port, ports);
        if (r.isnet)
            FillPrinterAddress(r);
        found.push_back(std::move(r));
    }
    printers = RemoveDuplicates(found);
}

// A map of the keys, the last record of a key kept.
SpoolerPrinterList SpoolerListSync::RemoveDuplicates(const SpoolerPrinterList& printers)
{
    std::map<std::wstring, SpoolerPrinterRecord> byKey;
    for (const SpoolerPrinterRecord& r : printers)
        byKey[r.Key()] = r;
    SpoolerPrinterList out;
    for (auto& [key, r] : byKey)
        out.push_back(std::move(r));
    return out;
}

// "<data>/SpoolerMon.xml".
std::wstring SpoolerListSync::FilePath()
{
    return GetUserDataFolder() + L"/SpoolerMon.xml";
}

// The file's list.
void SpoolerListSync::LoadSavedPrinters(SpoolerPrinterList& printers)
{
    ReadPrinters(XmlDocument(FilePath(), true), printers);
}

// The "printer" children of "/printerlist", duplicates merged.
void SpoolerListSync::ReadPrinters(const XmlDocument& doc, SpoolerPrinterList& printers)
{
    printers.clear();
    if (!doc.IsLoaded())
        return;
    const XmlDocumentPtr dom = doc.GetDocument();
    xmlNode* root = xmlDocGetRootElement(dom.get());
    if (root == nullptr || std::string_view(reinterpret_cast<const char*>(root->name)) != "printerlist")
        return;
    SpoolerPrinterList read;
    for (xmlNode* n = root->children; n != nullptr; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        SpoolerPrinterRecord r;
        if (r.FromXml(plat::fromUtf8(plat::xml::serializeNode(n))))
            read.push_back(std::move(r));
    }
    printers = RemoveDuplicates(read);
}

// The text, parsed, saved in the file's place.
void SpoolerListSync::SavePrinters(const SpoolerPrinterList& printers)
{
    std::wstring text = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><printerlist>\r\n";
    for (const SpoolerPrinterRecord& r : printers)
        text += L"\t" + r.ToXml() + L"\r\n";
    text += L"</printerlist>";
    XmlDocument doc(text, false);
    if (!doc.IsLoaded())
        return;
    const std::wstring path = FilePath();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(plat::toUtf8(path)).parent_path(), ec);
    if (!doc.Save(path))
        plat::trace(L"SpoolerListSync::SavePrinters: " + path + L" not written");
}

// The spooler against the file.
bool SpoolerListSync::CheckAndSave(bool save)
{
    SpoolerPrinterList current, saved;
    GetSpoolerPrinters(current);
    LoadSavedPrinters(saved);
    if (ArePrinterListsEqual(current, saved))
        return false;
    if (save)
        SavePrinters(current);
    return true;
}

// The main program of the OEM name beside this program, with the argument.
bool SpoolerListSync::LaunchIfChanged(const std::wstring& argument)
{
    if (!CheckAndSave(true))
        return true;
    if (program_.empty()) {
        plat::trace("SpoolerListSync::LaunchIfChanged: the OEM names no main program, none started");
        return true;
    }
    PCScanConfig::StartProgram(program_, argument);
    return true;
}
