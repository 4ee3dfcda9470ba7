// The user's list of files to delete at the next start.
#include "plat/pendingdelete.h"

#include "plat/folders.h"
#include "plat/sharedfile.h"

#include <string>
#include <system_error>
#include <vector>

namespace plat {
namespace {

namespace fs = std::filesystem;

// The list, locked while it lives; closed when the list cannot be opened.
class LockedList {
public:
    // Without `create` a list that is not there stays closed.
    explicit LockedList(bool create)
    {
        const fs::path file = pendingDeleteList();
        std::error_code ec;
        if (!create && !fs::exists(file, ec))
            return;
        fs::create_directories(file.parent_path(), ec);
        if (file_.open(file) && !file_.lock())
            file_.close();
    }
    ~LockedList()
    {
        if (file_.isOpen())
            file_.unlock();
    }
    bool isOpen() const { return file_.isOpen(); }

    // The listed paths, one a line.
    std::vector<std::string> read()
    {
        std::vector<std::string> out;
        const std::int64_t size = file_.size();
        if (size <= 0)
            return out;
        std::string text(static_cast<std::size_t>(size), '\0');
        const std::int64_t n = file_.readAt(0, text.data(), text.size());
        text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                out.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }

    // Replaces the list with these paths.
    bool write(const std::vector<std::string>& paths)
    {
        std::string text;
        for (const std::string& p : paths)
            text += p + '\n';
        return file_.truncate(0) && file_.writeAt(0, text.data(), text.size()) && file_.flush();
    }

private:
    SharedFile file_;
};

// Removes a file (or a link, not what it names); true when nothing is left there. A folder stays.
bool removeFile(const fs::path& file, bool& isFolder)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(file, ec);
    isFolder = fs::is_directory(st);
    if (ec || !fs::exists(st))
        return true;
    if (isFolder)
        return false;
    return fs::remove(file, ec) && !ec;
}

} // namespace

// "qvr/PendingDeletes" in the user's data folder.
fs::path pendingDeleteList()
{
    return userDataDir() / "qvr" / "PendingDeletes";
}

// Adds the path to the list, once.
bool deleteAtRestart(const fs::path& file)
{
    const std::string text = file.string();
    if (!file.is_absolute() || text.find('\n') != std::string::npos)
        return false;
    LockedList list(true);
    if (!list.isOpen())
        return false;
    std::vector<std::string> paths = list.read();
    for (const std::string& p : paths)
        if (p == text)
            return true;
    paths.push_back(text);
    return list.write(paths);
}

// Deletes the file, or lists it when it stays.
bool deleteFileOrAtRestart(const fs::path& file)
{
    bool isFolder = false;
    if (removeFile(file, isFolder))
        return true;
    return !isFolder && deleteAtRestart(fs::absolute(file));
}

// Works through the list, keeping what still cannot go.
std::size_t runPendingDeletes()
{
    LockedList list(false);
    if (!list.isOpen())
        return 0;
    const std::vector<std::string> paths = list.read();
    if (paths.empty())
        return 0;
    std::vector<std::string> left;
    for (const std::string& p : paths) {
        bool isFolder = false;
        if (!removeFile(p, isFolder) && !isFolder)
            left.push_back(p);
    }
    list.write(left);
    return left.size();
}

} // namespace plat
