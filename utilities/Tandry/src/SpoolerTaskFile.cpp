#include "SpoolerTaskFile.h"

#include <string>

#include "Tav_Helper.h"
#include "XMLParser/CXMLSimulator.h"
#include "common/StringUtil.h"
#include "plat/folders.h"
#include "plat/sharedfile.h"
#include "plat/text.h"
#include "plat/trace.h"

namespace {

constexpr HRESULT kNoSuchTask = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

// The TaskInfo element's taskid; false when the file or the attribute is missing.
bool readTaskId(QVR::XMLParser::CXMLSimulator& doc, QVR::XMLParser::CXMLNode& node, std::int32_t& id)
{
    if (!node.isExist() || !node.m_pAttrib)
        return false;
    QVR::XMLParser::CXMLAttrib& attribute = (*node.m_pAttrib)[L"taskid"];
    if (!attribute.m_bExist)
        return false;
    id = StringUtil::ToInt(attribute.m_strValue);
    return true;
}

// The document of the file, saved only when asked.
QVR::XMLParser::CXMLSimulator open(const std::filesystem::path& file)
{
    return QVR::XMLParser::CXMLSimulator(plat::fromUtf8(file.string()), L"SpoolerTasks", 1, 1, 0);
}

// The lock of the file's readers and writers: a file beside it that is never replaced, so two
// programs at once read and write the number one after the other. Not open when it cannot be made.
plat::SharedFile lockFile(const std::filesystem::path& file)
{
    plat::SharedFile lock;
    if (!lock.open(file.string() + ".lock") || !lock.lock()) {
        plat::trace("SpoolerTaskFile: the lock beside " + file.string() + " cannot be taken");
        lock.close();
    }
    return lock;
}

} // namespace

// Beside the program.
SpoolerTaskFile::SpoolerTaskFile()
    : file_(plat::moduleDir(reinterpret_cast<const void*>(&open)) / "splTask.xml")
{
}

// A task for 0, its number stored, under the lock from the read to the write.
HRESULT SpoolerTaskFile::Register()
{
    // Without the lock (a folder this user may not write) a stored number is still read, but no
    // task is made: its number could not be stored.
    const plat::SharedFile lock = lockFile(file_);
    QVR::XMLParser::CXMLSimulator doc = open(file_);
    QVR::XMLParser::CXMLNode node = doc.GetObj(QVR::XMLParser::CString(L"TaskInfo"));
    std::int32_t stored = 0;
    if (!readTaskId(doc, node, stored)) {
        plat::trace("SpoolerTaskFile::Register: splTask.xml holds no task number, no task made");
        return E_FAIL;
    }
    HRESULT hr = S_OK;
    if (stored == 0 && !lock.isOpen()) {
        plat::trace("SpoolerTaskFile::Register: splTask.xml cannot be locked, no task made");
        return E_FAIL;
    }
    if (stored == 0) {
        std::int32_t id = 0;
        hr = CreateSpoolerTask(&id);
        if (FAILED(hr))
            return hr;
        (*node.m_pAttrib)[L"taskid"] = std::to_wstring(id).c_str();
        if (!doc.Save()) {
            plat::trace("SpoolerTaskFile::Register: splTask.xml cannot be written, the task is deleted again");
            DeleteSpoolerTask(id);
            return E_FAIL;
        }
        return hr;
    }
    doc.Save();
    return hr;
}

// The stored task deleted, 0 stored, under the lock.
std::int32_t SpoolerTaskFile::Unregister()
{
    const plat::SharedFile lock = lockFile(file_);
    if (!lock.isOpen())
        return -1;
    QVR::XMLParser::CXMLSimulator doc = open(file_);
    QVR::XMLParser::CXMLNode node = doc.GetObj(QVR::XMLParser::CString(L"TaskInfo"));
    std::int32_t stored = 0;
    if (!readTaskId(doc, node, stored) || stored == 0)
        return -1;
    const HRESULT hr = DeleteSpoolerTask(stored);
    if (FAILED(hr) && hr != kNoSuchTask) {
        plat::tracef("SpoolerTaskFile::Unregister: task %d not deleted (0x%08X), its number kept", stored,
                     static_cast<unsigned>(hr));
        return -1;
    }
    (*node.m_pAttrib)[L"taskid"] = L"0";
    doc.Save();
    return stored;
}

// Through the helper, the number kept.
HRESULT SpoolerTaskFile::CreateSpoolerTask(std::int32_t* taskId)
{
    ULONG id = 0;
    const HRESULT hr = Tav_Helper::Instance()->CallTaskServerWithParameter(kEventMask, &id);
    if (SUCCEEDED(hr)) {
        taskId_ = static_cast<std::int32_t>(id);
        *taskId = taskId_;
    }
    return hr;
}

// Through the helper.
HRESULT SpoolerTaskFile::DeleteSpoolerTask(std::int32_t taskId)
{
    return Tav_Helper::Instance()->DeleteTask(static_cast<ULONG>(taskId));
}
