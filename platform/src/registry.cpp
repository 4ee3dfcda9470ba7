// The file-backed registry store.
#include "plat/registry.h"
#include "plat/nocase.h"
#include "plat/text.h"

#include "plat/folders.h"
#include "plat/hex.h"
#include "plat/replacefile.h"
#include "plat/trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace fs = std::filesystem;

enum class Root { CurrentUser, LocalMachine, ClassesRoot, Users };

struct HKEY__ {
    Root root;
    std::vector<std::wstring> path;
    REGSAM access;
};

namespace plat {
namespace {

// ---- names ---------------------------------------------------------------------------------------

// The case-folded form of a name, used as the lookup key.
std::wstring fold(std::wstring_view s)
{
    return toLower(s);
}

bool sameName(std::wstring_view a, std::wstring_view b)
{
    return equalsNoCase(a, b);
}

// Whether a character may stand in a key name as stored.
bool validKeyChar(wchar_t c)
{
    return c >= 0x20 && c != L'\\' && c != 0x7F && !(c >= 0xD800 && c <= 0xDFFF) &&
           static_cast<std::uint32_t>(c) <= 0x10FFFF;
}

// Splits a backslash path into its names, skipping empty ones; false on a character a key name
// cannot hold.
bool splitPath(std::wstring_view path, std::vector<std::wstring>& out)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find(L'\\', start);
        if (end == std::wstring_view::npos)
            end = path.size();
        auto part = path.substr(start, end - start);
        if (!part.empty()) {
            if (part.size() > 255 || !std::all_of(part.begin(), part.end(), validKeyChar))
                return false;
            out.emplace_back(part);
        }
        start = end + 1;
    }
    return true;
}

// ---- the tree ------------------------------------------------------------------------------------

struct Value {
    std::wstring name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::wstring name;
    std::vector<Value> values;                         // in the order they were first set
    std::map<std::wstring, std::unique_ptr<Key>> subs; // by folded name
};

Key* child(Key& k, std::wstring_view name)
{
    auto it = k.subs.find(fold(name));
    return it == k.subs.end() ? nullptr : it->second.get();
}

Key* findKey(Key& root, const std::vector<std::wstring>& path)
{
    Key* k = &root;
    for (auto& n : path)
        if (!(k = child(*k, n)))
            return nullptr;
    return k;
}

// The key at path, creating what is missing; created tells whether the last one is new.
Key* makeKey(Key& root, const std::vector<std::wstring>& path, bool* created)
{
    Key* k = &root;
    if (created)
        *created = false;
    for (auto& n : path) {
        auto& slot = k->subs[fold(n)];
        if (!slot) {
            slot = std::make_unique<Key>();
            slot->name = n;
            if (created)
                *created = true;
        } else if (created) {
            *created = false;
        }
        k = slot.get();
    }
    return k;
}

Value* findValue(Key& k, std::wstring_view name)
{
    for (auto& v : k.values)
        if (sameName(v.name, name))
            return &v;
    return nullptr;
}

// Length of the longest prefix of path that exists below root.
std::size_t existingDepth(Key& root, const std::vector<std::wstring>& path)
{
    Key* k = &root;
    std::size_t n = 0;
    for (auto& name : path) {
        if (!(k = child(*k, name)))
            break;
        ++n;
    }
    return n;
}

// ---- text form -----------------------------------------------------------------------------------
//
//   ; comment
//   [Software\Vendor\Key]
//   @=sz:"default value"
//   "Name"=sz:"text with \"escapes\""   expand:"..."  multi:"a","b"
//   "Count"=dword:0000002a   qword:000000000000002a   hex:01,ff   hex(N):..  (other types, odd sizes)

// Writes text as a quoted string with escapes; what is not plain printable text becomes \u{hex}.
void appendQuoted(std::string& out, std::wstring_view s)
{
    out += '"';
    for (wchar_t wc : s) {
        auto c = static_cast<std::uint32_t>(wc);
        switch (c) {
        case '\\':
            out += "\\\\";
            continue;
        case '"':
            out += "\\\"";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        case 0:
            out += "\\0";
            continue;
        default:
            break;
        }
        if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u{%X}", c);
            out += buf;
        } else {
            out += toUtf8(std::wstring_view(&wc, 1));
        }
    }
    out += '"';
}

void appendKeyName(std::string& out, std::wstring_view s)
{
    out += toUtf8(s);
}

std::wstring_view asChars(const std::vector<BYTE>& data)
{
    return {reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t)};
}

// Whether string data ends in its terminating zero.
bool isTerminatedString(const std::vector<BYTE>& d)
{
    if (d.empty() || d.size() % sizeof(wchar_t))
        return false;
    auto chars = asChars(d);
    return chars.back() == 0;
}

// Whether multi-string data is a run of non-empty terminated strings and one closing zero.
bool isWellFormedMulti(const std::vector<BYTE>& d)
{
    if (!isTerminatedString(d))
        return false;
    auto chars = asChars(d);
    chars.remove_suffix(1);
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (chars[i] == 0 && (i == 0 || chars[i - 1] == 0))
            return false;
    return chars.empty() || chars.back() == 0;
}

void appendHex(std::string& out, const std::vector<BYTE>& d)
{
    char buf[4];
    for (std::size_t i = 0; i < d.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", d[i]);
        out += buf;
    }
}

void appendValue(std::string& out, const Value& v)
{
    if (v.name.empty())
        out += '@';
    else
        appendQuoted(out, v.name);
    out += '=';
    const auto& d = v.data;
    char buf[32];
    if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && isTerminatedString(d)) {
        out += v.type == REG_SZ ? "sz:" : "expand:";
        auto chars = asChars(d);
        appendQuoted(out, chars.substr(0, chars.size() - 1));
    } else if (v.type == REG_MULTI_SZ && isWellFormedMulti(d)) {
        out += "multi:";
        auto chars = asChars(d);
        chars.remove_suffix(1);
        bool first = true;
        while (!chars.empty()) {
            auto end = chars.find(L'\0');
            if (!first)
                out += ',';
            appendQuoted(out, chars.substr(0, end));
            chars.remove_prefix(end + 1);
            first = false;
        }
    } else if (v.type == REG_DWORD && d.size() == 4) {
        DWORD n;
        std::memcpy(&n, d.data(), 4);
        std::snprintf(buf, sizeof buf, "dword:%08x", n);
        out += buf;
    } else if (v.type == REG_QWORD && d.size() == 8) {
        ULONGLONG n;
        std::memcpy(&n, d.data(), 8);
        std::snprintf(buf, sizeof buf, "qword:%016llx", static_cast<unsigned long long>(n));
        out += buf;
    } else if (v.type == REG_BINARY) {
        out += "hex:";
        appendHex(out, d);
    } else {
        std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
        out += buf;
        appendHex(out, d);
    }
    out += '\n';
}

void writeKey(std::string& out, const Key& k, std::wstring& path)
{
    if (!path.empty() && (!k.values.empty() || k.subs.empty())) {
        out += '[';
        appendKeyName(out, path);
        out += "]\n";
        for (auto& v : k.values)
            appendValue(out, v);
        out += '\n';
    }
    for (auto& [_, sub] : k.subs) {
        auto len = path.size();
        if (!path.empty())
            path += L'\\';
        path += sub->name;
        writeKey(out, *sub, path);
        path.resize(len);
    }
}

std::string serialize(const Key& root)
{
    std::string out = "; qvr registry hive, version 1\n\n";
    if (!root.values.empty()) {
        out += "[]\n";
        for (auto& v : root.values)
            appendValue(out, v);
        out += '\n';
    }
    std::wstring path;
    writeKey(out, root, path);
    return out;
}

// Reads the text form back; the reader stops at the first fault with its line number.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Parses the whole text into root; false with a message on a fault.
    bool parse(Key& root, std::string& error)
    {
        Key* current = &root;
        while (pos_ < text_.size()) {
            ++line_;
            auto end = text_.find('\n', pos_);
            if (end == std::string_view::npos)
                end = text_.size();
            std::string_view l = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
            if (!l.empty() && l.back() == '\r')
                l.remove_suffix(1);
            if (l.empty() || l[0] == ';' || l[0] == '#')
                continue;
            cur_ = l;
            at_ = 0;
            if (l[0] == '[') {
                auto close = l.rfind(']');
                std::wstring name;
                std::vector<std::wstring> path;
                if (close == std::string_view::npos || close == 0 ||
                    !decodeUtf8(l.substr(1, close - 1), name) || !splitPath(name, path))
                    return fail(error, "bad key header");
                current = makeKey(root, path, nullptr);
                continue;
            }
            Value v;
            if (l[0] == '@') {
                at_ = 1;
            } else if (!readQuoted(v.name)) {
                return fail(error, "bad value name");
            }
            if (!expect('='))
                return fail(error, "missing '='");
            if (!readData(v))
                return fail(error, "bad value data");
            if (Value* old = findValue(*current, v.name))
                *old = std::move(v);
            else
                current->values.push_back(std::move(v));
        }
        return true;
    }

private:
    bool fail(std::string& error, const char* what)
    {
        error = "line " + std::to_string(line_) + ": " + what;
        return false;
    }

    bool expect(char c)
    {
        if (at_ < cur_.size() && cur_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    bool startsWith(std::string_view word)
    {
        if (cur_.substr(at_, word.size()) == word) {
            at_ += word.size();
            return true;
        }
        return false;
    }

    // Decodes one UTF-8 sequence at s[i]; false on a malformed one.
    static bool nextUtf8(std::string_view s, std::size_t& i, std::uint32_t& c)
    {
        auto b = static_cast<unsigned char>(s[i]);
        int n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (n < 0 || i + n >= s.size() + (n ? 0 : 1))
            return false;
        c = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k <= n; ++k) {
            auto cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (cb & 0x3F);
        }
        static const std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (c < minimum[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += n + 1;
        return true;
    }

    static bool decodeUtf8(std::string_view s, std::wstring& out)
    {
        for (std::size_t i = 0; i < s.size();) {
            std::uint32_t c;
            if (!nextUtf8(s, i, c))
                return false;
            out += static_cast<wchar_t>(c);
        }
        return true;
    }

    bool readQuoted(std::wstring& out)
    {
        if (!expect('"'))
            return false;
        while (at_ < cur_.size()) {
            char ch = cur_[at_];
            if (ch == '"') {
                ++at_;
                return true;
            }
            if (ch != '\\') {
                std::uint32_t c;
                if (!nextUtf8(cur_, at_, c))
                    return false;
                out += static_cast<wchar_t>(c);
                continue;
            }
            if (++at_ >= cur_.size())
                return false;
            switch (cur_[at_++]) {
            case '\\':
                out += L'\\';
                break;
            case '"':
                out += L'"';
                break;
            case 'n':
                out += L'\n';
                break;
            case 'r':
                out += L'\r';
                break;
            case 't':
                out += L'\t';
                break;
            case '0':
                out += L'\0';
                break;
            case 'u': {
                auto close = cur_.find('}', at_);
                if (!expect('{') || close == std::string_view::npos || close == at_ || close - at_ > 8)
                    return false;
                std::uint32_t c = 0;
                for (; at_ < close; ++at_) {
                    int d = hexDigit(cur_[at_]);
                    if (d < 0)
                        return false;
                    c = (c << 4) | static_cast<std::uint32_t>(d);
                }
                ++at_;
                out += static_cast<wchar_t>(c);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    static int hexDigit(char c) { return plat::hexDigitValue(static_cast<unsigned char>(c)); }

    bool readNumber(int digits, ULONGLONG& n)
    {
        if (cur_.size() - at_ != static_cast<std::size_t>(digits))
            return false;
        n = 0;
        for (; at_ < cur_.size(); ++at_) {
            int d = hexDigit(cur_[at_]);
            if (d < 0)
                return false;
            n = (n << 4) | static_cast<ULONGLONG>(d);
        }
        return true;
    }

    bool readHexBytes(std::vector<BYTE>& out)
    {
        while (at_ < cur_.size()) {
            if (!out.empty() && !expect(','))
                return false;
            if (cur_.size() - at_ < 2)
                return false;
            int hi = hexDigit(cur_[at_]), lo = hexDigit(cur_[at_ + 1]);
            if (hi < 0 || lo < 0)
                return false;
            out.push_back(static_cast<BYTE>(hi * 16 + lo));
            at_ += 2;
        }
        return true;
    }

    static void appendChars(std::vector<BYTE>& out, std::wstring_view s)
    {
        auto p = reinterpret_cast<const BYTE*>(s.data());
        out.insert(out.end(), p, p + s.size() * sizeof(wchar_t));
    }

    bool readData(Value& v)
    {
        std::wstring s;
        if (startsWith("sz:") || startsWith("expand:")) {
            v.type = cur_[at_ - 3] == 's' ? REG_SZ : REG_EXPAND_SZ;
            if (!readQuoted(s) || at_ != cur_.size())
                return false;
            s += L'\0';
            appendChars(v.data, s);
            return true;
        }
        if (startsWith("multi:")) {
            v.type = REG_MULTI_SZ;
            while (at_ < cur_.size()) {
                if (!s.empty() && !expect(','))
                    return false;
                std::wstring one;
                if (!readQuoted(one) || one.empty() || one.find(L'\0') != std::wstring::npos)
                    return false;
                s += one;
                s += L'\0';
            }
            s += L'\0';
            appendChars(v.data, s);
            return true;
        }
        ULONGLONG n;
        if (startsWith("dword:")) {
            v.type = REG_DWORD;
            if (!readNumber(8, n))
                return false;
            auto d = static_cast<DWORD>(n);
            v.data.resize(4);
            std::memcpy(v.data.data(), &d, 4);
            return true;
        }
        if (startsWith("qword:")) {
            v.type = REG_QWORD;
            if (!readNumber(16, n))
                return false;
            v.data.resize(8);
            std::memcpy(v.data.data(), &n, 8);
            return true;
        }
        if (startsWith("hex:")) {
            v.type = REG_BINARY;
            return readHexBytes(v.data);
        }
        if (startsWith("hex(")) {
            auto close = cur_.find("):", at_);
            if (close == std::string_view::npos || close == at_ || close - at_ > 8)
                return false;
            DWORD t = 0;
            for (; at_ < close; ++at_) {
                int d = hexDigit(cur_[at_]);
                if (d < 0)
                    return false;
                t = (t << 4) | static_cast<DWORD>(d);
            }
            at_ += 2;
            v.type = t;
            return readHexBytes(v.data);
        }
        return false;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 0;
    std::string_view cur_;
    std::size_t at_ = 0;
};

// ---- hive files ----------------------------------------------------------------------------------

// The file of a hive, read from the environment at each call.
fs::path hiveFile(Root r)
{
    if (r == Root::CurrentUser)
        return plat::userConfigDir() / "qvr" / "registry" / "user.reg";
    return plat::machineConfigDir() / "registry" / "machine.reg";
}

LONG errnoToError(int e)
{
    switch (e) {
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOENT:
        return ERROR_PATH_NOT_FOUND;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_CANTWRITE;
    }
}

// A parsed hive file, kept while the file on disk is the one that was read. The descriptor of that
// file stays open so its inode number cannot be reused by a later file.
struct Hive {
    fs::path file;
    Key root;
    int pinned = -1;
    bool loaded = false;

    void forget()
    {
        if (pinned >= 0)
            ::close(pinned);
        pinned = -1;
        loaded = false;
        root = Key{};
    }

    // Re-reads the file when it changed since it was read.
    LONG refresh()
    {
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                return errnoToError(errno);
            forget();
            loaded = true;
            return ERROR_SUCCESS;
        }
        struct stat held {};
        if (loaded && pinned >= 0 && ::fstat(pinned, &held) == 0 && held.st_ino == st.st_ino &&
            held.st_dev == st.st_dev)
            return ERROR_SUCCESS;
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANTREAD;
        std::string text;
        char buf[65536];
        for (;;) {
            auto n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ::close(fd);
                return ERROR_CANTREAD;
            }
            if (n == 0)
                break;
            text.append(buf, static_cast<std::size_t>(n));
        }
        Key fresh;
        std::string error;
        if (!Parser(text).parse(fresh, error)) {
            ::close(fd);
            forget();
            plat::tracef("registry: %s: %s", file.c_str(), error.c_str());
            return ERROR_BADKEY;
        }
        forget();
        root = std::move(fresh);
        pinned = fd;
        loaded = true;
        return ERROR_SUCCESS;
    }

    // Writes the tree to a file of its own beside the hive and renames it over the hive.
    LONG save()
    {
        std::string text = serialize(root);
        int err = 0;
        if (!replaceFile(file, text, isUserHive() ? 0600 : 0644, &err)) {
            forget();
            return err == ENOSPC ? ERROR_CANTWRITE : errnoToError(err);
        }
        // What was written is what is held now; pin the new file.
        forget();
        return refresh();
    }

    bool isUserHive() const { return file.filename() == "user.reg"; }
};

std::mutex& storeMutex()
{
    static std::mutex m;
    return m;
}

// Hives by file; guarded by storeMutex.
std::map<fs::path, std::unique_ptr<Hive>>& hives()
{
    static std::map<fs::path, std::unique_ptr<Hive>> h;
    return h;
}

Hive& hiveFor(Root r)
{
    auto file = hiveFile(r);
    auto& slot = hives()[file];
    if (!slot) {
        slot = std::make_unique<Hive>();
        slot->file = file;
    }
    return *slot;
}

// Holds the hive's lock file (flock) for a read-modify-write across processes.
class FileLock {
public:
    explicit FileLock(const fs::path& hive, bool privateFolder)
    {
        std::error_code ec;
        if (fs::create_directories(hive.parent_path(), ec) && privateFolder)
            fs::permissions(hive.parent_path(), fs::perms::owner_all, ec);
        auto lockFile = hive.string() + ".lock";
        fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            error_ = errnoToError(errno);
            return;
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                error_ = ERROR_CANTWRITE;
                return;
            }
        }
    }
    ~FileLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    LONG error() const { return error_; }

private:
    int fd_ = -1;
    LONG error_ = ERROR_SUCCESS;
};

// Runs a change on a hive under its lock, on the newest content, and saves it when change says so.
template <class F> LONG modify(Root r, F&& change)
{
    Hive& h = hiveFor(r);
    FileLock lock(h.file, r == Root::CurrentUser);
    if (lock.error())
        return lock.error();
    if (LONG e = h.refresh())
        return e;
    bool dirty = false;
    LONG result = change(h.root, dirty);
    if (dirty) {
        if (LONG e = h.save())
            return e;
    }
    return result;
}

// The current content of a hive for reading.
LONG readHive(Root r, Key*& root)
{
    Hive& h = hiveFor(r);
    if (LONG e = h.refresh())
        return e;
    root = &h.root;
    return ERROR_SUCCESS;
}

// ---- handles -------------------------------------------------------------------------------------

std::unordered_set<HKEY>& liveKeys()
{
    static std::unordered_set<HKEY> keys;
    return keys;
}

// A place a key of the classes view or a plain hive maps to.
struct Place {
    Root hive;
    std::vector<std::wstring> path;
};

// The places of a key, in the order they are read.
std::vector<Place> placesOf(Root root, const std::vector<std::wstring>& path)
{
    if (root != Root::ClassesRoot)
        return {{root, path}};
    std::vector<Place> out{{Root::CurrentUser, {L"Software", L"Classes"}},
                           {Root::LocalMachine, {L"SOFTWARE", L"Classes"}}};
    for (auto& p : out)
        p.path.insert(p.path.end(), path.begin(), path.end());
    return out;
}

// Resolves a handle (predefined or open) to its root, path and rights; false for a bad handle.
bool resolve(HKEY key, HKEY__& out)
{
    auto v = reinterpret_cast<std::uintptr_t>(key);
    if (v >= 0x80000000u && v <= 0x80000003u) {
        static const Root roots[] = {Root::ClassesRoot, Root::CurrentUser, Root::LocalMachine, Root::Users};
        out.root = roots[v - 0x80000000u];
        out.path.clear();
        out.access = KEY_ALL_ACCESS;
        return true;
    }
    if (!key || !liveKeys().count(key))
        return false;
    out = *key;
    return true;
}

// Resolves a handle and checks it holds one of the rights asked for.
LONG resolveFor(HKEY key, REGSAM rights, HKEY__& out)
{
    if (!resolve(key, out))
        return ERROR_INVALID_HANDLE;
    if (!(out.access & rights))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// Runs f on the resolved key under the store lock once the handle holds one of the rights; a key
// of the users' root gives forUsers instead.
template <class F> LONG onKey(HKEY key, REGSAM rights, LONG forUsers, F&& f)
{
    std::lock_guard g(storeMutex());
    HKEY__ k;
    if (LONG e = resolveFor(key, rights, k))
        return e;
    if (k.root == Root::Users)
        return forUsers;
    return f(k);
}

// Visits the key at each of its places that can be read and hold it, first place first, until
// visit returns true; a place whose hive may not be read is passed over, any other error ends it.
template <class F> LONG visitKeys(const HKEY__& k, F&& visit)
{
    for (auto& p : placesOf(k.root, k.path)) {
        Key* root;
        if (LONG e = readHive(p.hive, root)) {
            if (e == ERROR_ACCESS_DENIED)
                continue;
            return e;
        }
        if (Key* key = findKey(*root, p.path); key && visit(*key))
            break;
    }
    return ERROR_SUCCESS;
}

// Runs a change at every place of the key: success when it succeeded at one, else the last error
// other than "not found", else "not found".
template <class F> LONG modifyEach(const HKEY__& k, F&& change)
{
    LONG result = ERROR_FILE_NOT_FOUND;
    for (auto& place : placesOf(k.root, k.path)) {
        LONG e =
            modify(place.hive, [&](Key& root, bool& dirty) -> LONG { return change(place, root, dirty); });
        if (e == ERROR_SUCCESS)
            result = ERROR_SUCCESS;
        else if (e != ERROR_FILE_NOT_FOUND && result != ERROR_SUCCESS)
            result = e;
    }
    return result;
}

// Whether the key exists at one of its places.
LONG keyExists(const HKEY__& k, bool& exists)
{
    exists = false;
    if (k.root == Root::Users)
        return ERROR_SUCCESS;
    return visitKeys(k, [&](Key&) { return exists = true; });
}

// The place a change to an existing key of the classes view goes to: the user's when the key is
// there, else the machine's.
LONG writePlace(const HKEY__& k, Place& out)
{
    auto places = placesOf(k.root, k.path);
    if (places.size() == 1) {
        out = places[0];
        return ERROR_SUCCESS;
    }
    std::size_t best = 0, depth[2] = {0, 0};
    for (std::size_t i = 0; i < 2; ++i) {
        Key* root;
        if (readHive(places[i].hive, root) == ERROR_SUCCESS)
            depth[i] = existingDepth(*root, places[i].path);
    }
    // The user's place wins when it holds more of the path (all of it, or a deeper parent).
    best = depth[0] > 2 && depth[0] >= depth[1] ? 0 : 1;
    out = places[best];
    return ERROR_SUCCESS;
}

HKEY newHandle(Root root, std::vector<std::wstring> path, REGSAM access)
{
    auto* k = new HKEY__{root, std::move(path), access};
    liveKeys().insert(k);
    return k;
}

// Copies a value into the caller's buffer form.
LONG deliver(const Value& v, DWORD* type, BYTE* data, DWORD* size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    if (type)
        *type = v.type;
    auto need = static_cast<DWORD>(v.data.size());
    if (data) {
        if (*size < need) {
            *size = need;
            return ERROR_MORE_DATA;
        }
        if (need)
            std::memcpy(data, v.data.data(), need);
    }
    if (size)
        *size = need;
    return ERROR_SUCCESS;
}

// Finds a value at the first place of the key that has it.
LONG lookupValue(const HKEY__& k, std::wstring_view name, const Value*& out)
{
    bool anyKey = false;
    const Value* found = nullptr;
    LONG e = visitKeys(k, [&](Key& key) {
        anyKey = true;
        found = findValue(key, name);
        return found != nullptr;
    });
    if (e)
        return e;
    if (found) {
        out = found;
        return ERROR_SUCCESS;
    }
    return anyKey ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
}

// Collects the subkey or value names of a key over its places, first place first.
LONG collectNames(const HKEY__& k, bool subKeys, std::vector<std::pair<std::wstring, DWORD>>& out)
{
    bool anyKey = false;
    auto add = [&](const std::wstring& n, DWORD t) {
        for (auto& o : out)
            if (sameName(o.first, n))
                return;
        out.emplace_back(n, t);
    };
    LONG e = visitKeys(k, [&](Key& key) {
        anyKey = true;
        if (subKeys)
            for (auto& [_, s] : key.subs)
                add(s->name, 0);
        else
            for (auto& v : key.values)
                add(v.name, v.type);
        return false;
    });
    if (e)
        return e;
    if (subKeys)
        std::stable_sort(out.begin(), out.end(),
                         [](auto& a, auto& b) { return fold(a.first) < fold(b.first); });
    return anyKey || k.path.empty() ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

LONG enumerate(HKEY key, DWORD index, bool subKeys, std::wstring& name, DWORD* type)
{
    REGSAM rights = subKeys ? KEY_ENUMERATE_SUB_KEYS : KEY_QUERY_VALUE;
    return onKey(key, rights, ERROR_NO_MORE_ITEMS, [&](HKEY__& k) -> LONG {
        std::vector<std::pair<std::wstring, DWORD>> names;
        if (LONG e = collectNames(k, subKeys, names))
            return e;
        if (index >= names.size())
            return ERROR_NO_MORE_ITEMS;
        name = names[index].first;
        if (type)
            *type = names[index].second;
        return ERROR_SUCCESS;
    });
}

// Finds a value under the store lock and hands it to use; what use gives, or why it was not found.
template <class F> LONG withValue(HKEY key, std::wstring_view name, F&& use)
{
    return onKey(key, KEY_QUERY_VALUE, ERROR_FILE_NOT_FOUND, [&](HKEY__& k) -> LONG {
        const Value* v = nullptr;
        if (LONG e = lookupValue(k, name, v))
            return e;
        return use(*v);
    });
}

constexpr REGSAM kAnyWrite = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_DELETE;

} // namespace

// ---- the calls -----------------------------------------------------------------------------------

// Opens an existing key below root.
LONG regOpenKey(HKEY root, std::wstring_view subKey, REGSAM access, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard g(storeMutex());
    HKEY__ parent;
    if (!resolve(root, parent))
        return ERROR_INVALID_HANDLE;
    auto path = parent.path;
    if (!splitPath(subKey, path))
        return ERROR_FILE_NOT_FOUND;
    HKEY__ k{parent.root, path, access};
    bool exists;
    if (LONG e = keyExists(k, exists))
        return e;
    if (!exists && !path.empty())
        return ERROR_FILE_NOT_FOUND;
    *result = newHandle(k.root, std::move(path), access & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY));
    return ERROR_SUCCESS;
}

// Opens or creates a key below root.
LONG regCreateKey(HKEY root, std::wstring_view subKey, REGSAM access, HKEY* result, DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard g(storeMutex());
    HKEY__ parent;
    if (!resolve(root, parent))
        return ERROR_INVALID_HANDLE;
    auto path = parent.path;
    if (!splitPath(subKey, path))
        return ERROR_INVALID_PARAMETER;
    if (parent.root == Root::Users)
        return ERROR_ACCESS_DENIED;
    HKEY__ k{parent.root, path, access};
    bool exists;
    if (LONG e = keyExists(k, exists))
        return e;
    bool created = false;
    if (!exists) {
        if (!(parent.access & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        Place place;
        writePlace(k, place);
        LONG e = modify(place.hive, [&](Key& hiveRoot, bool& dirty) {
            makeKey(hiveRoot, place.path, &created);
            dirty = created;
            return ERROR_SUCCESS;
        });
        if (e)
            return e;
    }
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = newHandle(k.root, std::move(path), access & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY));
    return ERROR_SUCCESS;
}

// Closes an open key.
LONG regCloseKey(HKEY key)
{
    std::lock_guard g(storeMutex());
    auto v = reinterpret_cast<std::uintptr_t>(key);
    if (v >= 0x80000000u && v <= 0x80000003u)
        return ERROR_SUCCESS;
    if (!key || !liveKeys().erase(key))
        return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}

// Reads a value into the caller's buffer.
LONG regQueryValue(HKEY key, std::wstring_view valueName, DWORD* type, BYTE* data, DWORD* size)
{
    return withValue(key, valueName, [&](const Value& v) { return deliver(v, type, data, size); });
}

// Reads a value into a vector.
LONG regQueryValue(HKEY key, std::wstring_view valueName, DWORD* type, std::vector<BYTE>& data)
{
    return withValue(key, valueName, [&](const Value& v) {
        if (type)
            *type = v.type;
        data = v.data;
        return LONG(ERROR_SUCCESS);
    });
}

// Sets a value from raw bytes.
LONG regSetValue(HKEY key, std::wstring_view valueName, DWORD type, const BYTE* data, DWORD size)
{
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    return onKey(key, KEY_SET_VALUE, ERROR_ACCESS_DENIED, [&](HKEY__& k) -> LONG {
        Place place;
        writePlace(k, place);
        return modify(place.hive, [&](Key& root, bool& dirty) -> LONG {
            Key* target = findKey(root, place.path);
            if (!target)
                return ERROR_KEY_DELETED;
            Value* v = findValue(*target, valueName);
            if (!v) {
                target->values.push_back(Value{std::wstring(valueName), REG_NONE, {}});
                v = &target->values.back();
            }
            v->type = type;
            v->data.assign(data, data + size);
            dirty = true;
            return ERROR_SUCCESS;
        });
    });
}

// Removes one value.
LONG regDeleteValue(HKEY key, std::wstring_view valueName)
{
    return onKey(key, KEY_SET_VALUE, ERROR_FILE_NOT_FOUND, [&](HKEY__& k) {
        return modifyEach(k, [&](const Place& place, Key& root, bool& dirty) -> LONG {
            Key* target = findKey(root, place.path);
            if (!target)
                return ERROR_FILE_NOT_FOUND;
            auto it = std::find_if(target->values.begin(), target->values.end(),
                                   [&](const Value& v) { return sameName(v.name, valueName); });
            if (it == target->values.end())
                return ERROR_FILE_NOT_FOUND;
            target->values.erase(it);
            dirty = true;
            return ERROR_SUCCESS;
        });
    });
}

// Removes a key with all it holds.
LONG regDeleteTree(HKEY key, std::wstring_view subKey)
{
    return onKey(key, kAnyWrite, ERROR_FILE_NOT_FOUND, [&](HKEY__& k) {
        auto ownDepth = k.path.size();
        if (!splitPath(subKey, k.path))
            return LONG(ERROR_FILE_NOT_FOUND);
        bool itself = k.path.size() == ownDepth;
        return modifyEach(k, [&](const Place& place, Key& root, bool& dirty) -> LONG {
            if (place.path.empty()) {
                dirty = !root.subs.empty() || !root.values.empty();
                root = Key{};
                return ERROR_SUCCESS;
            }
            std::vector<std::wstring> parentPath(place.path.begin(), place.path.end() - 1);
            Key* parent = findKey(root, parentPath);
            Key* target = parent ? child(*parent, place.path.back()) : nullptr;
            if (!target)
                return ERROR_FILE_NOT_FOUND;
            if (itself) {
                // An empty subkey empties the key itself and keeps it.
                dirty = !target->subs.empty() || !target->values.empty();
                target->subs.clear();
                target->values.clear();
            } else {
                parent->subs.erase(fold(place.path.back()));
                dirty = true;
            }
            return ERROR_SUCCESS;
        });
    });
}

// Replaces a key's content in one change.
LONG regReplaceKey(HKEY key, std::wstring_view subKey, const std::vector<RegValueData>& values,
                   const std::vector<RegSubKeyData>& subKeys)
{
    for (const RegSubKeyData& sub : subKeys) {
        std::vector<std::wstring> one;
        if (!splitPath(sub.name, one) || one.size() != 1)
            return ERROR_INVALID_PARAMETER;
    }
    return onKey(key, kAnyWrite, ERROR_ACCESS_DENIED, [&](HKEY__& k) -> LONG {
        if (!splitPath(subKey, k.path))
            return ERROR_INVALID_PARAMETER;
        Place place;
        writePlace(k, place);
        return modify(place.hive, [&](Key& root, bool& dirty) -> LONG {
            Key* target = makeKey(root, place.path, nullptr);
            target->values.clear();
            target->subs.clear();
            const auto fill = [](Key& into, const std::vector<RegValueData>& from) {
                for (const RegValueData& v : from) {
                    if (Value* existing = findValue(into, v.name)) {
                        existing->type = v.type;
                        existing->data = v.data;
                    } else {
                        into.values.push_back(Value{v.name, v.type, v.data});
                    }
                }
            };
            fill(*target, values);
            for (const RegSubKeyData& sub : subKeys) {
                auto& slot = target->subs[fold(sub.name)];
                slot = std::make_unique<Key>();
                slot->name = sub.name;
                fill(*slot, sub.values);
            }
            dirty = true;
            return ERROR_SUCCESS;
        });
    });
}

// The name of the index-th subkey.
LONG regEnumKey(HKEY key, DWORD index, std::wstring& name)
{
    return enumerate(key, index, true, name, nullptr);
}

// The name of the index-th value.
LONG regEnumValue(HKEY key, DWORD index, std::wstring& name, DWORD* type)
{
    return enumerate(key, index, false, name, type);
}

// The bytes of a string value: its characters and the terminating zero.
std::vector<BYTE> regStringBytes(std::wstring_view text)
{
    std::vector<BYTE> out((text.size() + 1) * sizeof(wchar_t), 0);
    if (!text.empty())
        std::memcpy(out.data(), text.data(), text.size() * sizeof(wchar_t));
    return out;
}

// The bytes of a multi-string value: each string with its zero, then one more zero. Empty strings
// cannot be held and are left out.
std::vector<BYTE> regMultiStringBytes(const std::vector<std::wstring>& texts)
{
    std::wstring all;
    for (auto& t : texts) {
        auto cut = t.substr(0, t.find(L'\0'));
        if (cut.empty())
            continue;
        all += cut;
        all += L'\0';
    }
    all += L'\0';
    std::vector<BYTE> out(all.size() * sizeof(wchar_t));
    std::memcpy(out.data(), all.data(), out.size());
    return out;
}

// ---- RegKey --------------------------------------------------------------------------------------

RegKey& RegKey::operator=(RegKey&& other) noexcept
{
    if (this != &other) {
        close();
        key_ = other.key_;
        other.key_ = nullptr;
    }
    return *this;
}

// Opens an existing key.
LONG RegKey::open(HKEY root, std::wstring_view subKey, REGSAM access)
{
    close();
    return regOpenKey(root, subKey, access, &key_);
}

// Opens or creates a key.
LONG RegKey::create(HKEY root, std::wstring_view subKey, REGSAM access, DWORD* disposition)
{
    close();
    return regCreateKey(root, subKey, access, &key_, disposition);
}

// Closes the key when open.
void RegKey::close()
{
    if (key_)
        regCloseKey(key_);
    key_ = nullptr;
}

// A string value up to its first zero.
std::optional<std::wstring> RegKey::getString(std::wstring_view name) const
{
    DWORD type = 0;
    auto data = getBinary(name, &type);
    if (!data || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    std::wstring s(data->size() / sizeof(wchar_t), L'\0');
    if (!s.empty())
        std::memcpy(s.data(), data->data(), s.size() * sizeof(wchar_t));
    return s.substr(0, s.find(L'\0'));
}

// A 32-bit number value.
std::optional<DWORD> RegKey::getDword(std::wstring_view name) const
{
    DWORD type = 0;
    auto data = getBinary(name, &type);
    if (!data || type != REG_DWORD || data->size() != 4)
        return std::nullopt;
    DWORD n;
    std::memcpy(&n, data->data(), 4);
    return n;
}

// A 64-bit number value; a 32-bit one is widened.
std::optional<ULONGLONG> RegKey::getQword(std::wstring_view name) const
{
    DWORD type = 0;
    auto data = getBinary(name, &type);
    if (!data)
        return std::nullopt;
    if (type == REG_DWORD && data->size() == 4) {
        DWORD n;
        std::memcpy(&n, data->data(), 4);
        return n;
    }
    if (type != REG_QWORD || data->size() != 8)
        return std::nullopt;
    ULONGLONG n;
    std::memcpy(&n, data->data(), 8);
    return n;
}

// A multi-string value as its list of strings.
std::optional<std::vector<std::wstring>> RegKey::getMultiString(std::wstring_view name) const
{
    DWORD type = 0;
    auto data = getBinary(name, &type);
    if (!data || type != REG_MULTI_SZ)
        return std::nullopt;
    std::vector<std::wstring> out;
    std::wstring_view chars = asChars(*data);
    while (!chars.empty()) {
        auto end = chars.find(L'\0');
        auto one = chars.substr(0, end);
        if (one.empty())
            break;
        out.emplace_back(one);
        if (end == std::wstring_view::npos)
            break;
        chars.remove_prefix(end + 1);
    }
    return out;
}

// Any value's raw bytes.
std::optional<std::vector<BYTE>> RegKey::getBinary(std::wstring_view name, DWORD* type) const
{
    std::vector<BYTE> data;
    if (!key_ || regQueryValue(key_, name, type, data) != ERROR_SUCCESS)
        return std::nullopt;
    return data;
}

LONG RegKey::setString(std::wstring_view name, std::wstring_view text, DWORD type)
{
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_INVALID_PARAMETER;
    auto bytes = regStringBytes(text);
    return regSetValue(key_, name, type, bytes.data(), static_cast<DWORD>(bytes.size()));
}

LONG RegKey::setDword(std::wstring_view name, DWORD value)
{
    return regSetValue(key_, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

LONG RegKey::setQword(std::wstring_view name, ULONGLONG value)
{
    return regSetValue(key_, name, REG_QWORD, reinterpret_cast<const BYTE*>(&value), 8);
}

LONG RegKey::setMultiString(std::wstring_view name, const std::vector<std::wstring>& texts)
{
    auto bytes = regMultiStringBytes(texts);
    return regSetValue(key_, name, REG_MULTI_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
}

LONG RegKey::setBinary(std::wstring_view name, const std::vector<BYTE>& data, DWORD type)
{
    return regSetValue(key_, name, type, data.data(), static_cast<DWORD>(data.size()));
}

LONG RegKey::deleteValue(std::wstring_view name)
{
    return regDeleteValue(key_, name);
}

LONG RegKey::deleteTree(std::wstring_view subKey)
{
    return regDeleteTree(key_, subKey);
}

// All subkey names.
std::vector<std::wstring> RegKey::subKeyNames() const
{
    std::vector<std::wstring> out;
    std::wstring name;
    for (DWORD i = 0; key_ && regEnumKey(key_, i, name) == ERROR_SUCCESS; ++i)
        out.push_back(name);
    return out;
}

// All value names.
std::vector<std::wstring> RegKey::valueNames() const
{
    std::vector<std::wstring> out;
    std::wstring name;
    for (DWORD i = 0; key_ && regEnumValue(key_, i, name) == ERROR_SUCCESS; ++i)
        out.push_back(name);
    return out;
}

} // namespace plat
