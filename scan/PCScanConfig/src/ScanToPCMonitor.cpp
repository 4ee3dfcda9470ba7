#include "ScanToPCMonitor.h"

#include "LogSys.h"
#include "Tav_Helper.h"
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
    std::wstring text = L"<activationlist>\r\n";
    for (const auto& entry : list) {
        std::wstring xml;
        if (entry->taken)
            continue;
        if (!entry->ToXml(binding, xml))
            return false;
        text += xml;
    }
    text += L"\r\n</activationlist>";
    MsXmlWrapper doc(text, false);
    return doc.IsLoaded() && FileUtil::CreateParentFolder(path) && doc.Save(path);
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

// The sweeps for code 1 only.
int ScanToPCMonitor::Notify(std::uint16_t code)
{
    if (code == 1) {
        StartScanToPCRegistration();
        StartFaxToPCRegistration();
    }
    return 0;
}

// The scan-to-PC sweep's frame: no device is contacted yet.
void ScanToPCMonitor::StartScanToPCRegistration()
{
    PCScanConfig::LogSys(L"Start : ScanToPCMonitor::StartScanToPCRegistration()");
    PCScanConfig::LogSys(L"End : ScanToPCMonitor::StartScanToPCRegistration()");
}

// The fax-to-PC sweep's frame: no device is contacted yet.
void ScanToPCMonitor::StartFaxToPCRegistration()
{
}

// The server's delete of the number.
bool ScanToPCMonitor::DeleteTavTask(const std::wstring& taskId)
{
    PCScanConfig::LogSys(L"Start : ScanToPCMonitor::DeleteTavTask() , task id = " + taskId);
    const std::int32_t id = StringUtil::ToInt(taskId);
    return SUCCEEDED(Tav_Helper::Instance()->DeleteTask(static_cast<ULONG>(id)));
}

namespace {

// The map's first entry of the task number loses its task and leaves the saved map.
void deleteTask(const std::wstring& taskId, bool (*load)(TavTaskMap&), bool (*save)(const TavTaskMap&))
{
    TavTaskMap tasks;
    load(tasks);
    for (auto it = tasks.begin(); it != tasks.end(); ++it) {
        if (it->second != taskId)
            continue;
        if (ScanToPCMonitor::DeleteTavTask(taskId)) {
            tasks.erase(it);
            save(tasks);
        }
        return;
    }
}

} // namespace

// The scan task map's entry of the number.
int ScanToPCMonitor::DeleteScanToPcTask(const std::wstring& taskId)
{
    deleteTask(taskId, &ScanToPCMonitor::LoadTavTaskStatus, &ScanToPCMonitor::SaveTavInfo);
    return 1;
}

// The fax task map's entry of the number.
bool DeleteFaxToPcTask(const std::wstring& taskId)
{
    deleteTask(taskId, &ScanToPCMonitor::LoadFaxTavTaskStatus, &ScanToPCMonitor::SaveFaxTavInfo);
    return true;
}
