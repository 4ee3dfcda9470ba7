// The contacts source over a folder of vCard files.
#include "CContactsBook.h"

#include "VCardText.h"

#include "plat/folders.h"
#include "plat/guid.h"
#include "plat/replacefile.h"
#include "plat/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxPath = 259;              // characters of a path, without the terminator
constexpr std::uintmax_t kMaxCardBytes = 1u << 20; // a larger file is no contact of ours

// A file's bytes; false when it cannot be read or is too large.
bool readFile(const fs::path& path, std::string& out)
{
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec || size > kMaxCardBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// Whether the path names a vCard file.
bool isCardFile(const fs::directory_entry& e)
{
    std::error_code ec;
    return e.is_regular_file(ec) && plat::equalsNoCaseAscii(e.path().extension().string(), ".vcf");
}

// Writes the bytes to a new file that must not exist yet; false leaves no file.
bool writeNewFile(const fs::path& path, const std::string& bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool ok = plat::writeAll(fd, bytes);
    ok = (::close(fd) == 0) && ok;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

} // namespace

// Finds (and makes) the contacts folder and starts watching it; the source stays closed.
CContactsBook::CContactsBook()
{
    AcquireWatcherShare();
    std::error_code ec;
    fs::path folder = plat::userDataDir() / "Contacts";
    fs::create_directories(folder, ec);
    if (fs::is_directory(folder, ec) && plat::fromUtf8(folder.string()).size() <= kMaxPath)
        folder_ = folder;
    if (!folder_.empty())
        StartWatcher(watcher_, plat::fromUtf8(folder_.string()) + L"/");
}

// Closes the source and gives up its share of the watching.
CContactsBook::~CContactsBook()
{
    Close();
    ReleaseWatcherShare(watcher_);
}

// Opens the source: the contacts folder must be there.
HRESULT CContactsBook::Open()
{
    std::error_code ec;
    if (folder_.empty() || !fs::is_directory(folder_, ec))
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    open_ = true;
    return S_OK;
}

// Closes the source; the id table stays.
HRESULT CContactsBook::Close()
{
    open_ = false;
    return S_OK;
}

// Every vCard file below the folder with its text, in path order; unreadable files are left out.
HRESULT CContactsBook::Contacts(std::vector<Contact>& out) const
{
    out.clear();
    if (!open_)
        return E_FAIL;
    std::error_code ec;
    std::vector<fs::path> paths;
    fs::recursive_directory_iterator it(folder_, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        if (isCardFile(*it))
            paths.push_back(it->path());
    }
    std::sort(paths.begin(), paths.end());
    where_.clear();
    for (auto& p : paths) {
        Contact c{p, {}};
        if (!readFile(p, c.text))
            continue;
        if (auto fields = ReadVCardText(c.text); fields && !fields->uid.empty())
            where_.emplace(fields->uid, p); // the first file of each key
        out.push_back(std::move(c));
    }
    return S_OK;
}

// The first contact whose UID is the id's key: S_OK, or S_FALSE when none matches.
HRESULT CContactsBook::FindContact(std::uint64_t id, Contact& out) const
{
    if (!open_)
        return E_FAIL;
    if (!ids_.Valid(id))
        return S_FALSE;
    const std::wstring& key = ids_.Key(id);
    // The file the last walk found first for the key, when it still holds the key.
    if (auto seen = where_.find(key); seen != where_.end()) {
        Contact c{seen->second, {}};
        std::error_code ec;
        if (fs::is_regular_file(c.path, ec) && readFile(c.path, c.text))
            if (auto fields = ReadVCardText(c.text); fields && fields->uid == key) {
                out = std::move(c);
                return S_OK;
            }
    }
    std::vector<Contact> all;
    HRESULT hr = Contacts(all);
    if (FAILED(hr))
        return hr;
    for (auto& c : all) {
        auto fields = ReadVCardText(c.text);
        if (fields && !fields->uid.empty() && fields->uid == key) {
            out = std::move(c);
            return S_OK;
        }
    }
    return S_FALSE;
}

// FindContact with "none matched" as E_FAIL.
HRESULT CContactsBook::FoundContact(std::uint64_t id, Contact& out) const
{
    HRESULT hr = FindContact(id, out);
    return hr == S_FALSE ? E_FAIL : hr;
}

// Reads the contact's key, name and fax number into the entry.
HRESULT CContactsBook::ReadContact(const Contact& contact, PhonebookEntry& entry)
{
    auto fields = ReadVCardText(contact.text);
    if (!fields)
        return E_FAIL;
    entry.sourceKey = fields->uid;
    if (!fields->uid.empty())
        entry.id = ids_.IdFromKey(fields->uid);
    entry.name = fields->name;
    entry.businessFax = fields->fax;
    return S_OK;
}

// Lists every contact that has a UID.
HRESULT CContactsBook::ReadAll(PhonebookEntryList& list)
{
    list.clear();
    std::vector<Contact> all;
    HRESULT hr = Contacts(all);
    if (FAILED(hr))
        return hr;
    for (const auto& c : all) {
        PhonebookEntry e;
        ReadContact(c, e);
        if (e.id != 0)
            list.push_back(std::move(e));
    }
    return S_OK;
}

// Reads the contact of an id.
HRESULT CContactsBook::GetById(std::uint64_t id, PhonebookEntry& entry)
{
    Contact c;
    if (HRESULT hr = FoundContact(id, c); FAILED(hr))
        return hr;
    return ReadContact(c, entry);
}

// Writes the name and fax number into the contact's file, then names the file after a new name.
HRESULT CContactsBook::Update(std::uint64_t id, const PhonebookEntry& entry)
{
    Contact c;
    if (HRESULT hr = FoundContact(id, c); FAILED(hr))
        return hr;
    PhonebookEntry old;
    if (HRESULT hr = ReadContact(c, old); FAILED(hr))
        return hr;
    auto text = UpdateVCardText(c.text, entry.name, entry.businessFax);
    if (!text || !plat::replaceFile(c.path, *text))
        return E_FAIL;
    if (old.name != entry.name) {
        fs::path renamed;
        if (MakeContactFileName(renamed, c.path.parent_path(), entry.name))
            ::renameat2(AT_FDCWD, c.path.c_str(), AT_FDCWD, renamed.c_str(), RENAME_NOREPLACE);
    }
    return S_OK;
}

// Makes a new contact file from the entry's name and fax number.
HRESULT CContactsBook::Add(PhonebookEntry& entry)
{
    if (!open_ || folder_.empty())
        return E_FAIL;
    std::wstring uid =
        plat::toLowerAscii(std::wstring_view(plat::com::formatGuid(plat::com::newGuid(), false)));
    fs::path path;
    if (!MakeContactFileName(path, folder_, entry.name) && !MakeContactFileName(path, folder_, uid))
        return E_FAIL;
    Contact c{path, NewVCardText(uid, entry.name, entry.businessFax)};
    if (!writeNewFile(path, c.text))
        return E_FAIL;
    PhonebookEntry made;
    if (SUCCEEDED(ReadContact(c, made)))
        entry.sourceKey = made.sourceKey;
    entry.id = made.id;
    return S_OK;
}

// Deletes the contact's file; a file that holds other cards after the contact's keeps them.
HRESULT CContactsBook::Remove(std::uint64_t id)
{
    Contact c;
    if (HRESULT hr = FoundContact(id, c); FAILED(hr))
        return hr;
    std::string_view rest = VCardsAfterFirst(c.text);
    if (rest.find_first_not_of(" \t\r\n") == std::string_view::npos)
        ::unlink(c.path.c_str());
    else if (!plat::replaceFile(c.path, rest.substr(rest.find_first_not_of(" \t\r\n"))))
        return E_FAIL;
    return S_OK;
}

// Chooses the first free file name for the contact and proves that it can be made. The name is
// made in UTF-8 (the folder's bytes kept as they are); lengths count characters.
bool CContactsBook::MakeContactFileName(fs::path& out, const fs::path& folder, const std::wstring& name)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return false;
    std::string base = folder.string();
    if (base.empty() || base.back() != '/')
        base += '/';
    std::wstring clean = name;
    for (auto& ch : clean)
        if (std::wstring_view(L"<>:*?/|\\\"").find(ch) != std::wstring_view::npos)
            ch = L'_';
    const std::size_t baseChars = plat::fromUtf8(base).size();
    if (baseChars > kMaxPath || clean.size() > kMaxPath)
        return false;
    const std::string cleanBytes = plat::toUtf8(clean);
    for (int n = 0;; ++n) {
        const std::string suffix = (n == 0 ? "" : " (" + std::to_string(n) + ")") + std::string(".vcf");
        if (baseChars + clean.size() + suffix.size() > kMaxPath)
            return false;
        fs::path p(base + cleanBytes + suffix);
        if (fs::exists(fs::symlink_status(p, ec)))
            continue;
        int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        ::close(fd);
        ::unlink(p.c_str());
        out = p;
        return true;
    }
}
