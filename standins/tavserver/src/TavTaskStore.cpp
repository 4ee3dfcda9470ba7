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
            !c.block(t.action, TavTaskRecords::kActionSize, TavTaskRecords::kMaxRecord) ||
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

// The saved tasks; a damaged file is kept aside and the server starts without tasks.
TavTaskStore::Contents TavTaskStore::Load()
{
    Contents contents;
    if (std::optional<std::string> bytes = readFile(file_)) {
        if (std::optional<Contents> parsed = Parse(*bytes)) {
            contents = std::move(*parsed);
        } else {
            const std::filesystem::path aside = plat::keepAside(file_);
            plat::trace("TavTaskStore: damaged task file kept as " + aside.string());
        }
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
    return contents;
}

// Both files, 0600, each replaced whole; a folder made for them is the server's alone.
bool TavTaskStore::Save(const Contents& contents)
{
    std::error_code ec;
    if (std::filesystem::create_directories(file_.parent_path(), ec))
        std::filesystem::permissions(file_.parent_path(), std::filesystem::perms::owner_all, ec);
    int error = 0;
    const bool ok = plat::replaceFile(nextFile(), std::to_string(contents.nextId), 0600, &error) &&
                    plat::replaceFile(file_, Serialize(contents), 0600, &error);
    if (!ok)
        plat::tracef("TavTaskStore: task file not written (errno %d)", error);
    return ok;
}
