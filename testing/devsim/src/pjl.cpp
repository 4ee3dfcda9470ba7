// The PJL responder of a simulated device: inquiries answered from the description, every command
// line logged in order, downloads taken up to the next UEL, and the restart window.
#include "devsim/pjl.h"

#include "devsim/description.h"
#include "devsim/device.h"
#include "devsim/frames.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace devsim {
namespace {

constexpr std::string_view kUel = "\x1b%-12345X";
// A command line longer than this without its line end is dropped.
constexpr std::size_t kMaxLine = 4096;

// An attribute's value, if present.
std::optional<std::string> attr(const xmlNode* node, const char* name)
{
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!v)
        return std::nullopt;
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

bool is(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// A decimal or 0x-hexadecimal attribute within [lo, hi], or the default.
long long number(const xmlNode* node, const char* name, long long def, long long lo, long long hi)
{
    auto s = attr(node, name);
    if (!s)
        return def;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s->c_str(), &end, 0);
    if (s->empty() || errno || *end || v < lo || v > hi)
        throw std::runtime_error("line " + std::to_string(xmlGetLineNo(node)) + ": bad number \"" + *s +
                                 "\"");
    return v;
}

// A 16-character zero-padded decimal field.
std::string field16(std::int64_t v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%016lld", static_cast<long long>(v));
    return buf;
}

void putU16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v & 0xFF));
}

// The text after "key" in a command line, up to the next blank; "" when absent.
std::string valueOf(const std::string& line, const std::string& key)
{
    std::size_t at = line.find(key);
    if (at == std::string::npos)
        return "";
    at += key.size();
    while (at < line.size() && line[at] == ' ')
        ++at;
    std::size_t end = line.find(' ', at);
    return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

bool startsWith(const std::string& s, std::string_view p)
{
    return s.compare(0, p.size(), p) == 0;
}

// Commands after which a device with a restart time restarts: single removals and the format.
bool restartsAfter(const std::string& line)
{
    for (std::string_view p : {"@PJL FSDELETEMACRO", "@PJL FSDELETEFONT", "@PJL PSDELETEFONT",
                               "@PJL PSDELETEFORM", "@PJL FLASH FORMAT", "@PJL FLASH MULTIJOBEND"})
        if (startsWith(line, p))
            return true;
    return false;
}

// A download command: its data follows the line.
bool isDownload(const std::string& line)
{
    for (std::string_view p :
         {"@PJL FSDOWNLOAD", "@PJL FSMULTIDOWNLOAD", "@PJL PSDOWNLOAD", "@PJL PSMULTIDOWNLOAD"})
        if (startsWith(line, p))
            return true;
    return false;
}

// How many bytes at the end of `in` are the start of a UEL (none is there whole).
std::size_t uelStartAtEnd(std::string_view in)
{
    for (std::size_t n = std::min(in.size(), kUel.size() - 1); n > 0; --n)
        if (in.substr(in.size() - n) == kUel.substr(0, n))
            return n;
    return 0;
}

// The room to keep for a download's data: the size its line announces, within a bound.
std::size_t announcedSize(const std::string& line)
{
    constexpr std::size_t kMaxReserve = 8u * 1024 * 1024;
    std::size_t at = line.find(" SIZE=");
    if (at == std::string::npos)
        return 0;
    unsigned long long n = std::strtoull(line.c_str() + at + 6, nullptr, 10);
    return static_cast<std::size_t>(std::min<unsigned long long>(n, kMaxReserve));
}

class PjlHandler final : public FrameHandler {
public:
    PjlHandler(PjlResponder& r, bool usb) : r_(r), usb_(usb), connection_(usb ? 0 : r.nextConnection()) {}

    // Takes a UEL, a "@PJL" line, or the data of a download up to the next UEL.
    Result handle(std::string_view in, std::size_t& consumed, std::string& reply) override
    {
        if (download_)
            return takeData(in, consumed);
        if (!in.empty() && (in[0] == '\r' || in[0] == '\n')) {
            consumed = 1; // the line end some trailers put behind their UEL
            return Result::Handled;
        }
        if (!in.empty() && in[0] == kUel[0]) {
            std::size_t n = std::min(in.size(), kUel.size());
            if (in.substr(0, n) != kUel.substr(0, n))
                return Result::NotMine;
            if (in.size() < kUel.size())
                return Result::NeedMore;
            consumed = kUel.size();
            return Result::Handled;
        }
        constexpr std::string_view at = "@PJL";
        std::size_t n = std::min(in.size(), at.size());
        if (in.substr(0, n) != at.substr(0, n))
            return Result::NotMine;
        std::size_t lf = in.find('\n');
        if (lf == std::string_view::npos) {
            if (in.size() <= kMaxLine)
                return Result::NeedMore;
            consumed = in.size();
            return Result::Handled;
        }
        consumed = lf + 1;
        std::string line(in.substr(0, lf));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "@PJL")
            return Result::Handled;
        if (isDownload(line)) {
            download_ = PjlCommand{usb_, connection_, line, ""};
            download_->data.reserve(announcedSize(line));
            return Result::Handled;
        }
        r_.answer(line, reply);
        r_.record(PjlCommand{usb_, connection_, line, ""});
        if (restartsAfter(line))
            r_.restart();
        return Result::Handled;
    }

private:
    // The bytes of a download up to the UEL that closes it.
    Result takeData(std::string_view in, std::size_t& consumed)
    {
        std::size_t end = in.find(kUel);
        if (end == std::string_view::npos) {
            // Keep back what may be the start of a UEL.
            consumed = in.size() - uelStartAtEnd(in);
            if (consumed == 0)
                return Result::NeedMore;
            download_->data.append(in.substr(0, consumed));
            return Result::Handled;
        }
        download_->data.append(in.substr(0, end));
        consumed = end;
        PjlCommand done = std::move(*download_);
        download_.reset();
        bool single = done.line.find("MULTI") == std::string::npos;
        r_.store(done);
        r_.record(std::move(done));
        if (single)
            r_.restart();
        if (consumed == 0)
            return handle(in, consumed, ignored_);
        return Result::Handled;
    }

    PjlResponder& r_;
    bool usb_;
    int connection_;
    std::optional<PjlCommand> download_;
    std::string ignored_;
};

} // namespace

// Reads a <pjl> element.
Pjl parsePjl(const _xmlNode* node, const std::filesystem::path& base)
{
    (void)base;
    Pjl p;
    p.fmu = attr(node, "fmu").value_or(p.fmu);
    p.psFileSys = attr(node, "psfilesys").value_or(p.psFileSys);
    if (p.psFileSys.size() != 1)
        throw std::runtime_error("line " + std::to_string(xmlGetLineNo(node)) +
                                 ": psfilesys is one character");
    const long long big = INT64_MAX;
    p.dimmTotal = number(node, "dimmtotal", p.dimmTotal, 0, big);
    p.dimmFree = number(node, "dimmfree", p.dimmFree, 0, big);
    p.hddTotal = number(node, "hddtotal", p.hddTotal, 0, big);
    p.hddFree = number(node, "hddfree", p.hddFree, 0, big);
    p.enabledMacro = static_cast<std::uint16_t>(number(node, "enabledmacro", p.enabledMacro, 0, 0xFFFF));
    p.restartMs = static_cast<std::uint64_t>(number(node, "restart", 0, 0, big));
    for (const xmlNode* n = node->children; n; n = n->next) {
        if (is(n, "font")) {
            PjlFont f;
            f.type = static_cast<std::uint8_t>(number(n, "type", 0, 0, 255));
            f.id = static_cast<std::uint16_t>(number(n, "id", 0, 0, 0xFFFF));
            f.typeface = attr(n, "typeface").value_or("");
            f.symbolSet = attr(n, "symbolset").value_or("");
            p.fonts.push_back(f);
        } else if (is(n, "macro")) {
            p.macros.push_back(static_cast<std::uint16_t>(number(n, "id", 0, 0, 0xFFFF)));
        } else if (is(n, "psfont") || is(n, "psform")) {
            PjlResource r{attr(n, "name").value_or(""),
                          static_cast<std::uint64_t>(number(n, "size", 0, 0, big))};
            (is(n, "psfont") ? p.psFonts : p.psForms).push_back(r);
        } else if (is(n, "reply")) {
            auto command = attr(n, "command");
            if (!command)
                throw std::runtime_error("line " + std::to_string(xmlGetLineNo(n)) +
                                         ": a reply needs a command");
            p.replies[*command] = attr(n, "hex") ? fromHex(*attr(n, "hex")) : attr(n, "body").value_or("");
        }
    }
    return p;
}

PjlResponder::PjlResponder(Pjl pjl, Device& device) : pjl_(std::move(pjl)), device_(device) {}

std::unique_ptr<FrameHandler> PjlResponder::makeHandler(bool usb)
{
    return std::make_unique<PjlHandler>(*this, usb);
}

int PjlResponder::nextConnection()
{
    std::lock_guard<std::mutex> l(lock_);
    return ++connections_;
}

// The directory listing of one resource folder, closed by a form feed.
std::string PjlResponder::listing(const std::string& path, const std::vector<PjlResource>& items) const
{
    std::string s = "@PJL FSPSDIRLIST NAME=\"" + path + "\"\r\n. TYPE=DIR\n.. TYPE=DIR\n";
    for (const auto& i : items)
        s += i.name + " TYPE=FILE SIZE=" + std::to_string(i.size) + "\n";
    return s + "\f";
}

// Builds the answer to one command line and applies what it changes.
bool PjlResponder::answer(const std::string& line, std::string& reply)
{
    std::lock_guard<std::mutex> l(lock_);
    if (auto f = pjl_.replies.find(line); f != pjl_.replies.end()) {
        reply += f->second;
        return !f->second.empty();
    }
    const std::string echo = line + "\r\n";
    if (line == "@PJL INFO STATUS") {
        reply += echo + "CODE=10001\r\nDISPLAY=\"Ready\"\r\nONLINE=TRUE\r\n";
        if (!pjl_.fmu.empty())
            reply += "FMU=" + pjl_.fmu + "\r\n";
        reply += "\f";
        return true;
    }
    if (line == "@PJL INQUIRE PSFILESYS") {
        reply += echo + pjl_.psFileSys + "\f";
        return true;
    }
    if (line == "@PJL INQUIRE PSDIMMSIZE" || line == "@PJL INQUIRE PSHDDSIZE") {
        bool dimm = line == "@PJL INQUIRE PSDIMMSIZE";
        reply += echo + field16(dimm ? pjl_.dimmTotal : pjl_.hddTotal) +
                 field16(dimm ? pjl_.dimmFree : pjl_.hddFree) + "\f";
        return true;
    }
    for (const char* kind : {"PSFNTINFO", "PSFRMINFO"}) {
        for (const char* vol : {"DIMM", "HDD"}) {
            if (line != std::string("@PJL INQUIRE ") + kind + "=" + vol)
                continue;
            const auto& items = kind[3] == 'N' ? pjl_.psFonts : pjl_.psForms;
            std::string path = std::string(vol[0] == 'D' ? "1:/RESOURCE" : "0:/RESOURCE") +
                               (kind[3] == 'N' ? "/fonts" : "/forms");
            reply += echo + field16(static_cast<std::int64_t>(items.size())) +
                     field16(static_cast<std::int64_t>(listing(path, items).size())) + "\f";
            return true;
        }
    }
    if (startsWith(line, "@PJL FSPSDIRLIST NAME=")) {
        std::string path = line.substr(22);
        if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
            path = path.substr(1, path.size() - 2);
        bool fonts = path.size() >= 6 && path.compare(path.size() - 6, 6, "/fonts") == 0;
        reply += listing(path, fonts ? pjl_.psFonts : pjl_.psForms);
        return true;
    }
    if (line == "@PJL FSFONTINFO") {
        putU16(reply, static_cast<std::uint16_t>(pjl_.fonts.size()));
        for (const auto& f : pjl_.fonts) {
            reply.push_back(static_cast<char>(f.type));
            putU16(reply, f.id);
            std::string face = f.typeface, set = f.symbolSet;
            face.resize(20, ' ');
            set.resize(3, ' ');
            reply += face + set;
        }
        return true;
    }
    if (line == "@PJL FSMACROINFO") {
        putU16(reply, pjl_.enabledMacro);
        putU16(reply, static_cast<std::uint16_t>(pjl_.macros.size()));
        for (auto id : pjl_.macros)
            putU16(reply, id);
        return true;
    }
    // Commands without an answer that change the state.
    if (line == "@PJL FLASH FORMAT") {
        formatLocked();
    } else if (startsWith(line, "@PJL FSMACROID")) {
        pjl_.enabledMacro = static_cast<std::uint16_t>(std::atoi(valueOf(line, "=").c_str()));
    } else if (startsWith(line, "@PJL FSDELETEMACRO") || startsWith(line, "@PJL FSMULTIDELETEMACRO")) {
        auto id = static_cast<std::uint16_t>(std::atoi(valueOf(line, "=").c_str()));
        pjl_.macros.erase(std::remove(pjl_.macros.begin(), pjl_.macros.end(), id), pjl_.macros.end());
    } else if (startsWith(line, "@PJL FSDELETEFONT") || startsWith(line, "@PJL FSMULTIDELETEFONT")) {
        auto id = static_cast<std::uint16_t>(std::atoi(valueOf(line, "=").c_str()));
        std::erase_if(pjl_.fonts, [id](const PjlFont& f) { return f.id == id; });
    } else if (line.find("DELETEFONT NAME=") != std::string::npos ||
               line.find("DELETEFORM NAME=") != std::string::npos) {
        std::string name = line.substr(line.find("NAME=") + 5);
        auto& items = line.find("FONT") != std::string::npos ? pjl_.psFonts : pjl_.psForms;
        std::erase_if(items, [&](const PjlResource& r) { return r.name == name; });
    }
    return false;
}

void PjlResponder::record(PjlCommand c)
{
    std::lock_guard<std::mutex> l(lock_);
    commands_.push_back(std::move(c));
}

std::vector<PjlCommand> PjlResponder::commands() const
{
    std::lock_guard<std::mutex> l(lock_);
    return commands_;
}

std::vector<std::string> PjlResponder::lines() const
{
    std::lock_guard<std::mutex> l(lock_);
    std::vector<std::string> out;
    for (const auto& c : commands_)
        out.push_back(c.line);
    return out;
}

void PjlResponder::clear()
{
    std::lock_guard<std::mutex> l(lock_);
    commands_.clear();
}

// Refuses connections for the configured restart time.
void PjlResponder::restart()
{
    std::uint64_t ms;
    {
        std::lock_guard<std::mutex> l(lock_);
        ms = pjl_.restartMs;
    }
    if (ms)
        device_.refuseConnections(ms);
}

} // namespace devsim
