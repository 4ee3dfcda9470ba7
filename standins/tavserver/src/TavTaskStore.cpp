#include "tavserver/TavTaskStore.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "plat/folders.h"
#include "plat/keepaside.h"
#include "plat/replacefile.h"
#include "plat/trace.h"
#include "tavserver/TavTaskRecords.h"

namespace {

constexpr std::string_view kMagic = "QVRTAV1\n";
constexpr std::uint32_t kMaxTasks = 100000;
// The shortest action record of any task (a merge task's); the task's own rule is checked after.
constexpr std::size_t kMinAction = std::min(TavTaskRecords::kActionSize, TavTaskRecords::kMergeActionSize);

// FNV-1a over the bytes.
std::uint32_t checksum(std::string_view bytes)
{
    std::uint32_t h = 2166136261u;
    for (unsigned char c : bytes)
        h = (h ^ c) * 16777619u;
    return h;
}

// Appends a little-endian 32-bit number.
void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

// Appends a length and the bytes.
void putBlock(std::string& out, const std::vector<BYTE>& bytes)
{
    put32(out, static_cast<std::uint32_t>(bytes.size()));
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Reads the file's fields in order, failing for good at the first one that does not fit.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
    // The next 32-bit number.
    bool u32(std::uint32_t& v)
    {
        if (bytes_.size() - at_ < 4)
            return false;
        v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(bytes_[at_ + i]);
        at_ += 4;
        return true;
    }
    // A length within [min, max] and that many bytes.
    bool block(std::vector<BYTE>& out, std::size_t min, std::size_t max)
    {
        std::uint32_t n = 0;
        if (!u32(n) || n < min || n > max || bytes_.size() - at_ < n)
            return false;
        const auto* p = reinterpret_cast<const BYTE*>(bytes_.data() + at_);
        out.assign(p, p + n);
        at_ += n;
        return true;
    }
    std::size_t at() const { return at_; }
    void skip(std::size_t n) { at_ += n; }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Whether a task read from the file is one the server could have made.
bool plausible(const TavTask& t, ULONG nextId)
{
    TavTaskSpec spec;
    return t.id >= 1 && t.id < nextId &&
           SUCCEEDED(TavTaskRecords::ReadMonitor(t.monitor.data(), t.monitor.size(), spec)) &&
           SUCCEEDED(TavTaskRecords::ReadAction(t.action.data(), t.action.size(), spec));
}

} // namespace

// Magic, next number, count, the tasks, then the checksum of all before it.
std::string TavTaskStore::Serialize(const Contents& contents)
{
    std::string out(kMagic);
    put32(out, contents.nextId);
    put32(out, static_cast<std::uint32_t>(contents.tasks.size()));
    for (const TavTask& t : contents.tasks) {
        put32(out, t.id);
        put32(out, t.owner);
        put32(out, t.flags);
        put32(out, t.running ? 1 : 0);
        putBlock(out, t.monitor);
        putBlock(out, t.action);
    }
    put32(out, checksum(out));
    return out;
}

// Every field in range, numbers unique and below the next one, the checksum right, nothing after it.
std::optional<TavTaskStore::Contents> TavTaskStore::Parse(std::string_view bytes)
{
    if (bytes.substr(0, kMagic.size()) != kMagic || bytes.size() < kMagic.size() + 12)
        return std::nullopt;
    Cursor c(bytes);
    c.skip(kMagic.size());
    Contents contents;
    std::uint32_t count = 0;
    if (!c.u32(contents.nextId) || contents.nextId == 0 || !c.u32(count) || count > kMaxTasks)
        return std::nullopt;
    std::set<ULONG> seen;
    for (std::uint32_t i = 0; i < count; ++i) {
        TavTask t;
        std::uint32_t running = 0;
        if (!c.u32(t.id) || !c.u32(t.owner) || !c.u32(t.flags) || !c.u32(running) || running > 1 ||
            !c.block(t.monitor, TavTaskRecords::kMinRecord, TavTaskRecords::kMaxRecord) ||
            !c.block(t.action, kMinAction, TavTaskRecords::kMaxRecord) ||
            !plausible(t, contents.nextId) || !seen.insert(t.id).second)
            return std::nullopt;
        t.running = running == 1;
        contents.tasks.push_back(std::move(t));
    }
    const std::size_t summed = c.at();
    std::uint32_t sum = 0;
    if (!c.u32(sum) || c.at() != bytes.size() || sum != checksum(bytes.substr(0, summed)))
        return std::nullopt;
    return contents;
}

// TavServer/tasks.dat in the machine data folder.
std::filesystem::path TavTaskStore::DefaultFile()
{
    return plat::machineDataDir() / "TavServer" / "tasks.dat";
}

// The number file beside the task file.
std::filesystem::path TavTaskStore::nextFile() const
{
    return file_.string() + ".next";
}

namespace {

// The whole of a regular file; none when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

namespace {

// The owner of a user file's name ("tasks-<uid>.dat"); none for any other name.
std::optional<std::uint32_t> ownerOfName(const std::string& name, const std::string& stem,
                                                  const std::string& extension)
{
    if (name.size() <= stem.size() + 1 + extension.size() || name.rfind(stem + "-", 0) != 0 ||
        name.substr(name.size() - extension.size()) != extension)
        return std::nullopt;
    const std::string digits = name.substr(stem.size() + 1, name.size() - stem.size() - 1 - extension.size());
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0'))
        return std::nullopt;
    std::uint64_t uid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        uid = uid * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (uid > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<std::uint32_t>(uid);
}

} // namespace

// "tasks-<uid>.dat" beside "tasks.dat".
std::filesystem::path TavTaskStore::UserFile(std::uint32_t owner) const
{
    return file_.parent_path() /
           (file_.stem().string() + "-" + std::to_string(owner) + file_.extension().string());
}

// One file's tasks into the contents; a damaged file, or one holding another user's task, is kept
// aside.
void TavTaskStore::loadFile(const std::filesystem::path& file, std::optional<std::uint32_t> owner,
                            Contents& into)
{
    std::optional<std::string> bytes = readFile(file);
    if (!bytes)
        return;
    std::optional<Contents> parsed = Parse(*bytes);
    if (parsed && owner)
        for (const TavTask& t : parsed->tasks)
            if (t.owner != *owner)
                parsed.reset();
    if (!parsed) {
        const std::filesystem::path aside = plat::keepAside(file);
        plat::trace("TavTaskStore: damaged task file kept as " + aside.string());
        return;
    }
    into.nextId = std::max(into.nextId, parsed->nextId);
    std::set<ULONG> known;
    for (const TavTask& t : into.tasks)
        known.insert(t.id);
    for (TavTask& t : parsed->tasks)
        if (known.insert(t.id).second)
            into.tasks.push_back(std::move(t));
}

// Every user's file; a file of the older form is split into users' files and then removed.
TavTaskStore::Contents TavTaskStore::Load()
{
    Contents contents;
    std::error_code ec;
    const std::string stem = file_.stem().string(), extension = file_.extension().string();
    std::vector<std::pair<std::uint32_t, std::filesystem::path>> users;
    for (const auto& entry : std::filesystem::directory_iterator(file_.parent_path(), ec))
        if (std::optional<std::uint32_t> owner =
                ownerOfName(entry.path().filename().string(), stem, extension))
            users.emplace_back(*owner, entry.path());
    std::sort(users.begin(), users.end());
    for (const auto& [owner, path] : users)
        loadFile(path, owner, contents);
    if (readFile(file_)) {
        Contents older;
        loadFile(file_, std::nullopt, older);
        std::set<std::uint32_t> owners;
        for (const TavTask& t : older.tasks)
            owners.insert(t.owner);
        contents.nextId = std::max(contents.nextId, older.nextId);
        std::set<ULONG> known;
        for (const TavTask& t : contents.tasks)
            known.insert(t.id);
        for (TavTask& t : older.tasks)
            if (known.insert(t.id).second)
                contents.tasks.push_back(std::move(t));
        bool split = true;
        for (std::uint32_t owner : owners)
            split = saveUser(contents, owner) && split;
        if (split && std::filesystem::exists(file_, ec))
            std::filesystem::remove(file_, ec);
    }
    if (std::optional<std::string> next = readFile(nextFile())) {
        unsigned long n = 0;
        try {
            n = std::stoul(*next);
        } catch (const std::exception&) {
        }
        if (n > contents.nextId && n <= 0xFFFFFFFFul)
            contents.nextId = static_cast<ULONG>(n);
    }
    for (const TavTask& t : contents.tasks)
        contents.nextId = std::max<ULONG>(contents.nextId, t.id + 1);
    std::sort(contents.tasks.begin(), contents.tasks.end(),
              [](const TavTask& a, const TavTask& b) { return a.id < b.id; });
    return contents;
}

// The owner's tasks alone, 0600.
bool TavTaskStore::saveUser(const Contents& contents, std::uint32_t owner)
{
    Contents own;
    own.nextId = contents.nextId;
    for (const TavTask& t : contents.tasks)
        if (t.owner == owner)
            own.tasks.push_back(t);
    int error = 0;
    if (plat::replaceFile(UserFile(owner), Serialize(own), 0600, &error))
        return true;
    plat::tracef("TavTaskStore: task file of %u not written (errno %d)", owner, error);
    return false;
}

// Both files, 0600, each replaced whole; a folder made for them is the server's alone.
bool TavTaskStore::Save(const Contents& contents, std::uint32_t owner)
{
    std::error_code ec;
    if (std::filesystem::create_directories(file_.parent_path(), ec))
        std::filesystem::permissions(file_.parent_path(), std::filesystem::perms::owner_all, ec);
    int error = 0;
    if (!plat::replaceFile(nextFile(), std::to_string(contents.nextId), 0600, &error)) {
        plat::tracef("TavTaskStore: number file not written (errno %d)", error);
        return false;
    }
    return saveUser(contents, owner);
}
