#include "ConfigStore.h"

#include "common/FileUtil.h"
#include "plat/folders.h"
#include "plat/keepaside.h"
#include "plat/path.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"

#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const wchar_t* const kEmptyRoot = L"<?xml version=\"1.0\" encoding=\"utf-8\" ?><QVRConfig></QVRConfig>";
constexpr DWORD kWaitMs = 5000;

std::mutex g_folderLock;
fs::path g_programFolder; // empty: the running program's folder

// Writes one debugger line: a line break, a blank and the text.
void traceLine(const wchar_t* text)
{
    plat::trace(std::wstring(L"\n ") + text);
}

// The running program's folder, or the one a test set.
fs::path programFolder()
{
    std::lock_guard<std::mutex> l(g_folderLock);
    return g_programFolder.empty() ? plat::toPath(FileUtil::GetModuleFolder()) : g_programFolder;
}

// Creates the folders of a file path.
bool createParentFolder(const fs::path& file)
{
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    return fs::is_directory(file.parent_path(), ec);
}

// Moves a file that does not load aside, so a new file does not destroy its content; false when it
// is there and could not be moved, and so must not be written over.
bool keepDamaged(const fs::path& file)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec)))
        return true;
    fs::path target = plat::keepAside(file);
    if (target.empty()) {
        plat::tracef("\n [QVRConfig] cannot keep damaged file %s", file.c_str());
        return false;
    }
    plat::tracef("\n [QVRConfig] damaged file kept as %s", target.c_str());
    return true;
}

// The attribute of an element, empty when missing.
std::wstring idOf(xmlNode* n)
{
    std::wstring v;
    MsXmlWrapper::GetAttribute(n, L"id", v);
    return v;
}

// The next element at or after the node, or null.
xmlNode* elementFrom(xmlNode* n)
{
    while (n != nullptr && n->type != XML_ELEMENT_NODE)
        n = n->next;
    return n;
}

// One wait for the store's mutex; releases it when it ends.
class MutexHold {
public:
    MutexHold(plat::NamedMutex& m, const wchar_t* timedOut, const wchar_t* abandoned) : mutex_(m)
    {
        plat::MutexWait w = m.isOpen() ? m.wait(kWaitMs) : plat::MutexWait::failed;
        if (w == plat::MutexWait::acquired) {
            held_ = true;
            return;
        }
        if (w == plat::MutexWait::timedOut)
            traceLine(timedOut);
        else if (w == plat::MutexWait::abandoned) {
            // The dead holder's change may be half done: hand the mutex on and fail this call.
            traceLine(abandoned);
            m.release();
        }
    }
    ~MutexHold()
    {
        if (held_)
            mutex_.release();
    }
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;
    explicit operator bool() const { return held_; }

private:
    plat::NamedMutex& mutex_;
    bool held_ = false;
};

} // namespace

ConfigStore::ConfigStore() = default;

// Frees the documents, the entry tables, the requirement sets and the mutex.
ConfigStore::~ConfigStore() = default;

// Replaces the program folder (tests); an empty path restores the running program's.
void ConfigStore::SetProgramFolder(const fs::path& folder)
{
    std::lock_guard<std::mutex> l(g_folderLock);
    g_programFolder = folder;
}

// The user's Config.xml.
fs::path ConfigStore::UserFile()
{
    std::wstring folder = FileUtil::GetAllUsersFolder();
    return folder.empty() ? fs::path() : plat::toPath(folder) / "Config.xml";
}

// The Config.xml shared by all users.
fs::path ConfigStore::SharedFile()
{
    std::wstring folder = FileUtil::GetCommonAllUsersFolder();
    return folder.empty() ? fs::path() : plat::toPath(folder) / "Config.xml";
}

// The program folder's Config.xml that a missing shared file is copied from.
fs::path ConfigStore::DefaultSharedFile()
{
    return programFolder() / "Config.xml";
}

// The program folder with its separators and ":" made "_", then "_QVRConfgMgr".
std::wstring ConfigStore::MutexName()
{
    std::wstring name = plat::toWide(programFolder());
    for (wchar_t& c : name)
        if (c == L'\\' || c == L'/' || c == L':')
            c = L'_';
    return name + L"_QVRConfgMgr";
}

// Creates the mutex and loads the shared file, the user file and the requirement sets under it.
long ConfigStore::Init()
{
    traceLine(L"[QVRConfig] Init function entry");
    if (!mutex_.isOpen() && mutex_.create(MutexName(), false) != ERROR_SUCCESS)
        return 1;
    MutexHold hold(mutex_, L"[QVRConfig] Init funciton mutex wait Time out",
                   L"[QVRConfig] Init funciton mutex wait Abandoned");
    if (!hold)
        return 1;
    traceLine(L"[QVRConfig] Init funciton mutex acquired");
    LoadFile(0);
    LoadFile(1);
    LoadRequirements();
    return 0;
}

// Makes sure the file exists, loads it and fills its entry table.
bool ConfigStore::LoadFile(int which)
{
    traceLine(L"[QVRConfig] PopulateConfigTable entry ");
    fs::path path = which ? UserFile() : SharedFile();
    File& f = files_[which];
    f.entries.clear();
    f.doc.reset();
    if (path.empty()) {
        traceLine(L"[QVRConfig] PopulateConfigTable exit ");
        return false;
    }
    try {
        f.doc = std::make_unique<MsXmlWrapper>(plat::toWide(path), true);
        if (!f.doc->IsLoaded()) {
            bool written = false;
            if (which == 1) {
                MsXmlWrapper empty(kEmptyRoot, false);
                written = createParentFolder(path) && keepDamaged(path) && empty.Save(plat::toWide(path));
            } else {
                MsXmlWrapper def(plat::toWide(DefaultSharedFile()), true);
                if (def.IsLoaded() && createParentFolder(path) && keepDamaged(path))
                    written = def.Save(plat::toWide(path));
            }
            if (written)
                f.doc = std::make_unique<MsXmlWrapper>(plat::toWide(path), true);
        }
        if (f.doc->IsLoaded()) {
            XmlDocumentPtr d = f.doc->GetDocument();
            xmlNode* root = plat::xml::selectSingle(d.get(), "/QVRConfig");
            for (xmlNode* s = root ? elementFrom(root->children) : nullptr; s; s = elementFrom(s->next)) {
                std::wstring id = idOf(s);
                if (id.empty())
                    continue;
                for (xmlNode* e = elementFrom(s->children); e; e = elementFrom(e->next))
                    f.entries[id + L"." + plat::fromUtf8(plat::xml::str(e->name))] = e;
            }
        }
    } catch (const _com_error&) {
        f.entries.clear();
    }
    traceLine(L"[QVRConfig] PopulateConfigTable exit ");
    return f.doc && f.doc->IsLoaded();
}

// Builds the requirement sets of the shared file's "requirements"/"reqmntlist" entry.
void ConfigStore::LoadRequirements()
{
    requirements_.clear();
    auto it = files_[0].entries.find(L"requirements.reqmntlist");
    if (it == files_[0].entries.end())
        return;
    try {
        MsXmlWrapper list(plat::fromUtf8(plat::xml::serializeNode(it->second)), false);
        if (!list.IsLoaded())
            return;
        XmlDocumentPtr d = list.GetDocument();
        for (xmlNode* n : plat::xml::selectAll(d.get(), "/reqmntlist/reqmnts")) {
            auto set = std::make_unique<ReqrMnts>();
            set->Load(plat::fromUtf8(plat::xml::serializeNode(n)));
            std::wstring id = set->GetId();
            requirements_[id] = std::move(set);
        }
    } catch (const _com_error&) {
    }
}

// Copies the entry's element out under the mutex.
long ConfigStore::Get(unsigned char selector, const std::wstring& section, const std::wstring& key,
                      std::wstring& value)
{
    traceLine(L"[QVRConfig] GetConfigData entry");
    long result = 1;
    {
        MutexHold hold(mutex_, L"[QVRConfig] GetConfigData wait Time out",
                       L"[QVRConfig] GetConfigData wait Abandoned");
        if (hold) {
            traceLine(L"[QVRConfig] GetConfigData entry with sync\n");
            File& f = FileOf(selector);
            auto it = f.entries.find(section + L"." + key);
            if (it != f.entries.end()) {
                value = plat::fromUtf8(plat::xml::serializeNode(it->second));
                result = 0;
            }
        }
    }
    traceLine(L"[QVRConfig] GetConfigData exit");
    return result;
}

// Reloads the file under the mutex, stores the element and writes the file; 1 when it was not written.
long ConfigStore::Set(unsigned char selector, const std::wstring& section, const std::wstring& key,
                      const std::wstring& value)
{
    long result = 1;
    {
        MutexHold hold(mutex_, L"[QVRConfig] SetConfigData wait Time out",
                       L"[QVRConfig] SetConfigData wait Abondoned");
        traceLine(L"[QVRConfig] SetConfigData entry");
        // Another process may have written the file since it was loaded: start from what it holds now.
        if (hold && LoadFile(selector ? 1 : 0)) {
            File& f = FileOf(selector);
            try {
                XmlDocumentPtr d = f.doc->GetDocument();
                xmlNode* root = plat::xml::selectSingle(d.get(), "/QVRConfig");
                if (root != nullptr) {
                    std::wstring name = section + L"." + key;
                    auto it = f.entries.find(name);
                    if (it != f.entries.end()) {
                        xmlNode* node = it->second;
                        MsXmlWrapper::setXml(node, value);
                        it->second = node;
                    } else {
                        xmlNode* sec = nullptr;
                        for (xmlNode* s = plat::xml::selectSingle(d.get(), "/QVRConfig/section"); s;
                             s = elementFrom(s->next)) {
                            if (idOf(s) == section) {
                                sec = s;
                                break;
                            }
                        }
                        if (sec == nullptr) {
                            MsXmlWrapper::AppendElement(root, L"section", L"", sec);
                            MsXmlWrapper::SetAttribute(sec, L"id", section);
                        }
                        xmlNode* node = nullptr;
                        MsXmlWrapper::AppendElement(sec, key, L"", node);
                        MsXmlWrapper::setXml(node, value);
                        f.entries[name] = node;
                    }
                    result = f.doc->Save(L"") ? 0 : 1;
                }
            } catch (const _com_error&) {
                // A key that is no element name: nothing was saved; reload what the file holds.
                LoadFile(selector ? 1 : 0);
                result = 1;
            }
        }
    }
    traceLine(L"[QVRConfig] SetConfigData exit");
    return result;
}
