#include "ScanToPCMonitor.h"

#include "LogSys.h"
#include "common/ActivationListFile.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"
#include "common/TavDataFile.h"
#include "pcscan/ScanActivationFiles.h"

#include <plat/text.h>
#include <plat/xml.h>

namespace {

// The entries of one task-data file added to the map.
bool loadTasks(const std::wstring& path, TavTaskMap& tasks)
{
    TavDataFile::TaskMap read;
    if (!TavDataFile::Load(path, read))
        return false;
    for (auto& [key, value] : read)
        tasks[key] = value;
    return true;
}

// The device elements of one list appended.
bool loadList(const std::wstring& path, const std::wstring& binding, ActivationList& list)
{
    PCScanConfig::LogSys(L"Start : ScanToPCMonitor::LoadNWScanActivationData()");
    MsXmlWrapper doc(path, true);
    xmlNode* root = doc.IsLoaded() ? doc.SelectFirst(L"//activationlist") : nullptr;
    for (xmlNode* n = root ? root->children : nullptr; n != nullptr; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        auto entry = std::make_unique<ActivationEntry>();
        entry->Parse(plat::fromUtf8(plat::xml::serializeNode(n)), binding);
        PCScanConfig::LogSys(L"Loaded cred info for device = " + entry->deviceKey);
        list.push_back(std::move(entry));
    }
    PCScanConfig::LogSys(L"End : ScanToPCMonitor::LoadNWScanActivationData()");
    return true;
}

// The entries not taken, written whole.
bool saveList(const std::wstring& path, const std::wstring& binding, const ActivationList& list)
{
    std::wstring devices;
    for (const auto& entry : list) {
        std::wstring xml;
        if (entry->taken)
            continue;
        if (!entry->ToXml(binding, xml))
            return false;
        devices += xml;
    }
    return ActivationListFile::Save(path, ActivationListFile::Text(devices));
}

} // namespace

// "<data>/ScanConfig/tav.xml".
std::wstring ScanToPCMonitor::ScanTavPath()
{
    return FileUtil::GetAllUsersFolder() + L"/ScanConfig/tav.xml";
}

// "<data>/FaxConfig/tav.xml".
std::wstring ScanToPCMonitor::FaxTavPath()
{
    return FileUtil::GetAllUsersFolder() + L"/FaxConfig/tav.xml";
}

// The scan credential list, as the settings plug-in names it.
std::wstring ScanToPCMonitor::ScanActivationPath()
{
    return ScanActivationFiles::CredentialFilePath(FileUtil::GetAllUsersFolder());
}

// "<data>/FaxConfig/pcfaxactivationcred.xml".
std::wstring ScanToPCMonitor::FaxActivationPath()
{
    return FileUtil::GetAllUsersFolder() + L"/FaxConfig/pcfaxactivationcred.xml";
}

// The settings plug-in's binding of a scan PIN, less the key.
std::wstring ScanToPCMonitor::ScanPinBinding()
{
    return ScanActivationFiles::PasswordBinding(L"");
}

// The fax list's binding, less the key.
std::wstring ScanToPCMonitor::FaxPinBinding()
{
    return L"pcfaxactivationcred.xml/";
}

// The scan task data added.
bool ScanToPCMonitor::LoadTavTaskStatus(TavTaskMap& tasks)
{
    return loadTasks(ScanTavPath(), tasks);
}

// The fax task data added.
bool ScanToPCMonitor::LoadFaxTavTaskStatus(TavTaskMap& tasks)
{
    return loadTasks(FaxTavPath(), tasks);
}

// The scan task data replaced.
bool ScanToPCMonitor::SaveTavInfo(const TavTaskMap& tasks)
{
    return TavDataFile::Save(ScanTavPath(), tasks);
}

// The fax task data replaced.
bool ScanToPCMonitor::SaveFaxTavInfo(const TavTaskMap& tasks)
{
    return TavDataFile::Save(FaxTavPath(), tasks);
}

// A linear walk ignoring case.
bool ScanToPCMonitor::GetTavTaskId(std::wstring key, const TavTaskMap& tasks, std::wstring& taskId)
{
    for (const auto& [k, v] : tasks)
        if (StringUtil::CompareNoCase(k, key) == 0) {
            taskId = v;
            return true;
        }
    return false;
}

// The scan list's entries appended.
bool ScanToPCMonitor::LoadNWScanActivationData(ActivationList& list)
{
    return loadList(ScanActivationPath(), ScanPinBinding(), list);
}

// The fax list's entries appended.
bool ScanToPCMonitor::LoadFax2PC_RegistrationInfo(ActivationList& list)
{
    return loadList(FaxActivationPath(), FaxPinBinding(), list);
}

// The first usable entry of the key, copied as it was, then marked taken.
bool ScanToPCMonitor::TakeActivationEntry(std::wstring key, ActivationList& list, ActivationEntry& out)
{
    for (auto& entry : list)
        if (!entry->unusable && StringUtil::CompareNoCase(entry->deviceKey, key) == 0) {
            out = *entry;
            entry->taken = true;
            return true;
        }
    return false;
}

// The scan list written.
bool ScanToPCMonitor::SaveScanActivationList(const ActivationList& list)
{
    return saveList(ScanActivationPath(), ScanPinBinding(), list);
}

// The fax list written.
bool ScanToPCMonitor::SaveFaxActivationList(const ActivationList& list)
{
    return saveList(FaxActivationPath(), FaxPinBinding(), list);
}

// Every entry deleted.
void ScanToPCMonitor::ClearActivationList(ActivationList& list)
{
    list.clear();
}
