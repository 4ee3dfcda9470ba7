// Reads the XML description of a simulated device.
#include "devsim/description.h"
#include "devsim/snmp_agent.h"

#include "plat/hex.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace devsim {
namespace {

using Doc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Throws the fault with the element's line.
[[noreturn]] void fail(const xmlNode* node, const std::string& what)
{
    throw std::runtime_error("line " + std::to_string(node ? xmlGetLineNo(node) : 0) + ": " + what);
}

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

// The element's text content.
std::string text(const xmlNode* node)
{
    xmlChar* v = xmlNodeGetContent(node);
    std::string s(v ? reinterpret_cast<const char*>(v) : "");
    xmlFree(v);
    return s;
}

bool is(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// A decimal or 0x-hexadecimal number within [lo, hi].
long long number(const xmlNode* node, const std::string& s, long long lo, long long hi)
{
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 0);
    if (s.empty() || errno || *end || v < lo || v > hi)
        fail(node, "bad number \"" + s + "\"");
    return v;
}

// A numeric attribute with a default.
long long numberAttr(const xmlNode* node, const char* name, long long def, long long lo, long long hi)
{
    auto v = attr(node, name);
    return v ? number(node, *v, lo, hi) : def;
}

// Reads a whole file as bytes.
std::string readFile(const xmlNode* node, const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail(node, "cannot read " + path.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The bytes an element names: its file attribute, else its body attribute, else nothing.
std::optional<std::string> content(const xmlNode* node, const std::filesystem::path& base)
{
    if (auto f = attr(node, "file"))
        return readFile(node, base / *f);
    if (auto b = attr(node, "body"))
        return *b;
    return std::nullopt;
}

// Six byte values separated by blanks.
void byteGroup(const xmlNode* node, std::uint8_t (&out)[6])
{
    std::istringstream in(text(node));
    std::string tok;
    int i = 0;
    while (in >> tok) {
        if (i == 6)
            fail(node, "more than six values");
        out[i++] = static_cast<std::uint8_t>(number(node, tok, 0, 255));
    }
}

// How an element's answers go out: its serve attribute and the numbers that go with it.
void readServe(const xmlNode* p, HttpPath& path)
{
    const std::string serve = attr(p, "serve").value_or("");
    if (serve == "silent")
        path.serve = HttpPath::Serve::Silent;
    else if (serve == "drip")
        path.serve = HttpPath::Serve::Drip;
    else if (serve == "cut")
        path.serve = HttpPath::Serve::Cut;
    else if (serve == "hold")
        path.serve = HttpPath::Serve::Hold;
    else if (serve == "endless")
        path.serve = HttpPath::Serve::Endless;
    else if (serve == "stall")
        path.serve = HttpPath::Serve::Stall;
    else if (!serve.empty())
        fail(p, "serve is \"silent\", \"drip\", \"cut\", \"hold\", \"endless\" or \"stall\"");
    path.dripMs = static_cast<unsigned>(numberAttr(p, "drip-ms", 1000, 1, 60000));
    path.endlessBytes = static_cast<std::uint64_t>(numberAttr(p, "endless-bytes", 0, 0, 1ll << 40));
    path.stallBytes = static_cast<std::size_t>(numberAttr(p, "stall-bytes", 300, 0, 1 << 20));
}

void readHttp(const xmlNode* http, const std::filesystem::path& base, Description& d)
{
    readServe(http, d.httpDefault);
    for (const xmlNode* p = http->children; p; p = p->next) {
        if (!is(p, "path"))
            continue;
        HttpPath path;
        auto name = attr(p, "name");
        if (!name || name->empty() || (*name)[0] != '/')
            fail(p, "a path needs a name beginning with /");
        path.name = *name;
        path.method = attr(p, "method").value_or("");
        path.basicAuth = attr(p, "auth").value_or("") == "basic";
        path.digestAuth = attr(p, "auth").value_or("") == "digest";
        readServe(p, path);
        if (auto c = content(p, base)) {
            path.document = *c;
            path.hasDocument = true;
        }
        path.type = attr(p, "type").value_or(path.type);
        for (const xmlNode* a = p->children; a; a = a->next) {
            if (!is(a, "answer"))
                continue;
            HttpAnswer ans;
            ans.status = static_cast<int>(numberAttr(a, "status", 200, 100, 599));
            ans.location = attr(a, "location");
            ans.body = content(a, base);
            ans.type = attr(a, "type").value_or("");
            ans.refuse = attr(a, "refuse").value_or("") == "true";
            path.answers.push_back(std::move(ans));
        }
        d.paths.push_back(std::move(path));
    }
}

void readJobAccounting(const xmlNode* ja, Description& d)
{
    int entry = 0;
    for (const xmlNode* n = ja->children; n; n = n->next) {
        if (is(n, "answer")) {
            JobAccountingAnswer a;
            a.result = static_cast<std::uint8_t>(numberAttr(n, "result", 0xF1, 0, 255));
            a.silent = attr(n, "silent").value_or("") == "true";
            if (auto b = attr(n, "body")) {
                try {
                    a.body = fromHex(*b);
                } catch (const std::exception& e) {
                    fail(n, e.what());
                }
            }
            if (attr(n, "length"))
                a.length = static_cast<std::uint32_t>(numberAttr(n, "length", 0, 0, 0xFFFFFFFF));
            d.jobAccounting.answers.push_back(a);
        } else if (is(n, "entry")) {
            if (entry == 8)
                fail(n, "more than eight entries");
            d.jobAccounting.quota[entry] =
                static_cast<std::uint32_t>(numberAttr(n, "quota", 0xFFFFFFFF, 0, 0xFFFFFFFF));
            d.jobAccounting.used[entry] = static_cast<std::uint32_t>(numberAttr(n, "used", 0, 0, 0xFFFFFFFF));
            ++entry;
        } else if (is(n, "group1")) {
            byteGroup(n, d.jobAccounting.group1);
        } else if (is(n, "group2")) {
            byteGroup(n, d.jobAccounting.group2);
        }
    }
}

// Hex bytes of an attribute, with the element's line on a fault.
std::string hexAttr(const xmlNode* n, const char* name)
{
    try {
        return fromHex(attr(n, name).value_or(""));
    } catch (const std::exception& e) {
        fail(n, e.what());
    }
}

// The optional announced length of an element.
std::optional<std::uint32_t> lengthAttr(const xmlNode* n)
{
    if (!attr(n, "length"))
        return std::nullopt;
    return static_cast<std::uint32_t>(numberAttr(n, "length", 0, 0, 0xFFFFFFFF));
}

void readUsb(const xmlNode* usb, const std::filesystem::path& base, Description& d)
{
    Usb& u = d.usb;
    u.vendorId = static_cast<std::uint16_t>(numberAttr(usb, "vendor", u.vendorId, 0, 0xFFFF));
    u.productId = static_cast<std::uint16_t>(numberAttr(usb, "product", u.productId, 0, 0xFFFF));
    u.serial = attr(usb, "serial").value_or("");
    u.productName = attr(usb, "productname").value_or("");
    u.manufacturer = attr(usb, "manufacturer").value_or("");
    u.deviceId = attr(usb, "deviceid");
    if (attr(usb, "deviceidhex"))
        u.deviceId = hexAttr(usb, "deviceidhex");
    u.failWrites = attr(usb, "writes").value_or("") == "fail";
    u.writeLimit = static_cast<std::uint32_t>(numberAttr(usb, "writelimit", 0, 0, 0x7FFFFFFF));
    for (const xmlNode* n = usb->children; n; n = n->next) {
        if (is(n, "document")) {
            auto sel = static_cast<std::uint8_t>(numberAttr(n, "selector", 0xF5, 0xF4, 0xF6));
            UsbDocument doc;
            doc.bytes = content(n, base).value_or("");
            doc.acceptByte = static_cast<std::uint8_t>(numberAttr(n, "accept", 1, 0, 255));
            doc.announcedLength = lengthAttr(n);
            if (attr(n, "reply")) {
                u.documentWriteReplies[sel] = hexAttr(n, "reply");
                if (u.documentWriteReplies[sel].size() != 10)
                    fail(n, "a document write reply has 10 bytes");
            }
            u.documents[sel] = doc;
        } else if (is(n, "settings")) {
            u.settings = content(n, base).value_or("");
            u.settingsRefuseByte = static_cast<std::uint8_t>(numberAttr(n, "refuse", 0, 0, 255));
            u.settingsLength = lengthAttr(n);
            if (attr(n, "reply")) {
                u.settingsWriteReply = hexAttr(n, "reply");
                if (u.settingsWriteReply->size() != 8)
                    fail(n, "a settings write reply has 8 bytes");
            }
        } else if (is(n, "registration")) {
            u.registrationReply = attr(n, "reply").value_or("");
            if (attr(n, "header")) {
                u.registrationHeader = hexAttr(n, "header");
                if (u.registrationHeader->size() != 8)
                    fail(n, "a registration header has 8 bytes");
            }
        } else if (is(n, "fax2pc")) {
            u.faxToPcReplies.push_back(attr(n, "reply").value_or(""));
        } else if (is(n, "picture")) {
            u.picture = content(n, base).value_or("");
            u.pictureLength = lengthAttr(n);
        } else if (is(n, "datetime")) {
            u.dateTime = attr(n, "current").value_or("");
        } else if (is(n, "vendor")) {
            auto code = static_cast<std::uint32_t>(numberAttr(n, "code", 0, 0, 255));
            auto value = static_cast<std::uint32_t>(numberAttr(n, "value", 0, 0, 0xFFFF));
            u.vendor[(code << 16) | value] = hexAttr(n, "reply");
        } else if (is(n, "chunked")) {
            auto code = static_cast<std::uint8_t>(numberAttr(n, "code", 0x0D, 0, 255));
            ChunkedDocument doc;
            doc.bytes = content(n, base).value_or("");
            if (attr(n, "length"))
                doc.announcedLength =
                    static_cast<std::int32_t>(numberAttr(n, "length", 0, INT32_MIN, INT32_MAX));
            u.chunked[code] = doc;
        } else if (is(n, "diagnostic")) {
            u.diagnostic = hexAttr(n, "data");
        } else if (is(n, "sleep")) {
            u.sleepWakeMs = static_cast<std::uint32_t>(numberAttr(n, "wake-ms", 0, 0, 600000));
        }
    }
}

} // namespace

// The SNMP objects: the short elements and any <value>, each checked as it would be served.
static void readSnmp(const xmlNode* snmp, Description& d)
{
    Snmp& s = d.snmp;
    s.present = true;
    std::istringstream names(attr(snmp, "community").value_or("public"));
    s.communities.clear();
    for (std::string name; names >> name;)
        s.communities.push_back(name);
    s.source = attr(snmp, "source").value_or("");
    auto plain = [](const std::string& c) {
        for (char ch : c)
            if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_' && ch != '-' && ch != '.' &&
                ch != '/')
                return false;
        return true;
    };
    if (s.communities.empty())
        fail(snmp, "bad community");
    for (const std::string& c : s.communities)
        if (c.size() > 25 || !plain(c))
            fail(snmp, "bad community");
    if (!plain(s.source))
        fail(snmp, "bad source");
    for (const xmlNode* n = snmp->children; n; n = n->next) {
        SnmpValue v;
        if (is(n, "firmware")) {
            v = {snmpoid::kFirmware, "string", text(n)};
        } else if (is(n, "location")) {
            v.oid = snmpoid::kLocation;
            v.type = "string";
            v.value = text(n);
        } else if (is(n, "uptime")) {
            v = {snmpoid::kUpTime, "timeticks", text(n)};
        } else if (is(n, "picture")) {
            v = {std::string(snmpoid::kPictureColumn) + "." +
                     std::to_string(numberAttr(n, "index", 1, 0, 0xFFFFFFFF)),
                 "string", text(n)};
        } else if (is(n, "status")) {
            v = {snmpoid::kStatus, "hex", text(n)};
        } else if (is(n, "scan")) {
            v = {snmpoid::kScanStatus, "hex", text(n)};
        } else if (is(n, "jobaccounting")) {
            v = {snmpoid::kJobAccounting, "integer", text(n)};
        } else if (is(n, "value")) {
            v = {attr(n, "oid").value_or(""), attr(n, "type").value_or("string"),
                 attr(n, "value").value_or("")};
            v.size = static_cast<std::size_t>(numberAttr(n, "size", 0, 0, 65000));
            v.answer = attr(n, "answer").value_or("");
            v.error = static_cast<int>(numberAttr(n, "error", 5, 1, 18));
            if (!v.answer.empty() && v.answer != "silent" && v.answer != "error")
                fail(n, "bad answer");
        } else {
            continue;
        }
        try {
            parseOid(v.oid);
            encodeSnmpValue(v);
        } catch (const std::exception& e) {
            fail(n, e.what());
        }
        s.values.push_back(v);
    }
}

const HttpPath* Description::findPath(const std::string& name) const
{
    for (const auto& p : paths)
        if (p.name == name)
            return &p;
    return nullptr;
}

// Hex text to bytes; blanks between digits are allowed.
std::string fromHex(const std::string& hex)
{
    std::string out;
    const std::size_t stop = plat::hexDecode(hex, out, {.skipBlanks = true});
    if (stop == std::string::npos)
        return out;
    if (plat::isHexDigit(static_cast<unsigned char>(hex[stop])))
        throw std::runtime_error("odd number of hex digits");
    throw std::runtime_error(std::string("bad hex digit '") + hex[stop] + "'");
}

// Reads a description from text.
// The fax unit's script.
static void readFax(const xmlNode* fax, Description& d)
{
    FaxScript& f = d.fax;
    f.present = true;
    f.caps = static_cast<std::uint8_t>(numberAttr(fax, "caps", 0, 0, 255));
    f.memory = static_cast<std::uint32_t>(numberAttr(fax, "memory", f.memory, 0, 0xFFFFFFFF));
    f.timeoutSeconds = static_cast<std::uint16_t>(numberAttr(fax, "timeout", f.timeoutSeconds, 0, 0xFFFF));
    f.jobIds = static_cast<std::uint16_t>(numberAttr(fax, "jobids", f.jobIds, 0, 0xFFFF));
    f.fax3 = attr(fax, "fax3").value_or("") == "true";
    if (auto iv = attr(fax, "iv")) {
        f.iv = fromHex(*iv);
        if (f.iv.size() != 32)
            fail(fax, "the fax iv needs 32 bytes");
    }
    std::vector<std::uint32_t> status;
    std::vector<std::uint16_t> keys;
    std::vector<FaxAccountAnswer> accounts;
    for (const xmlNode* n = fax->children; n; n = n->next) {
        if (is(n, "status")) {
            status.push_back(static_cast<std::uint32_t>(numberAttr(n, "flags", 1, 0, 0xFFFFFFFF)));
        } else if (is(n, "key")) {
            keys.push_back(static_cast<std::uint16_t>(numberAttr(n, "result", 0, 0, 0xFFFF)));
            f.offCurveKey = f.offCurveKey || attr(n, "offcurve").value_or("") == "true";
        } else if (is(n, "account")) {
            FaxAccountAnswer a;
            a.result = static_cast<std::uint16_t>(numberAttr(n, "result", 0, 0, 0xFFFF));
            a.quota = static_cast<std::uint32_t>(numberAttr(n, "quota", a.quota, 0, 0xFFFFFFFF));
            a.permission = static_cast<std::uint8_t>(numberAttr(n, "permission", 0, 0, 255));
            accounts.push_back(a);
        } else if (is(n, "reply")) {
            FaxReply r;
            std::string kind = attr(n, "kind").value_or("");
            if (kind == "late")
                r.kind = FaxReply::Kind::Late;
            else if (kind == "cut")
                r.kind = FaxReply::Kind::Cut;
            else if (kind == "header")
                r.kind = FaxReply::Kind::WrongHeader;
            else if (kind == "silent")
                r.kind = FaxReply::Kind::Silent;
            else
                fail(n, "bad reply kind \"" + kind + "\"");
            r.delayMs = static_cast<std::uint32_t>(numberAttr(n, "delay-ms", r.delayMs, 0, 600000));
            auto query = static_cast<std::uint32_t>(numberAttr(n, "query", 1, 1, 6));
            auto attempt = static_cast<std::uint32_t>(numberAttr(n, "attempt", 1, 1, 0xFFFF));
            f.replies[query << 16 | attempt] = r;
        } else if (is(n, "reset")) {
            f.resetAt = std::make_pair(static_cast<std::uint16_t>(numberAttr(n, "page", 1, 1, 0xFFFF)),
                                       static_cast<std::uint32_t>(numberAttr(n, "after", 0, 0, 0xFFFFFFFF)));
        } else if (is(n, "pause")) {
            f.pauseAt = std::make_pair(static_cast<std::uint16_t>(numberAttr(n, "page", 1, 1, 0xFFFF)),
                                       static_cast<std::uint32_t>(numberAttr(n, "ms", 1000, 0, 600000)));
        } else if (is(n, "txreport")) {
            if (attr(n, "length"))
                f.txLength = static_cast<std::uint32_t>(numberAttr(n, "length", 0, 0, 0xFFFFFFFF));
            f.txCloses = attr(n, "close").value_or("") == "true";
            for (const xmlNode* i = n->children; i; i = i->next) {
                if (!is(i, "item"))
                    continue;
                if (auto raw = attr(i, "raw")) {
                    f.txItems.push_back(fromHex(*raw));
                    continue;
                }
                auto byte = [i](const char* name) {
                    return static_cast<std::uint8_t>(numberAttr(i, name, 0, 0, 255));
                };
                f.txItems.push_back(faxTxReportItem(
                    static_cast<std::uint16_t>(numberAttr(i, "job", 0, 0, 0xFFFF)), byte("month"),
                    byte("day"), byte("hour"), byte("minute"), byte("minutes"), byte("seconds"), byte("kind"),
                    static_cast<std::uint16_t>(numberAttr(i, "sent", 0, 0, 0xFFFF)),
                    static_cast<std::uint16_t>(numberAttr(i, "total", 0, 0, 0xFFFF)), byte("result"),
                    byte("form"), attr(i, "number").value_or("")));
            }
        } else if (is(n, "notify")) {
            f.notifyTable = fromHex(text(n));
        } else if (is(n, "outcome")) {
            const std::string name = attr(n, "result").value_or("sent");
            const std::optional<std::uint8_t> code = faxResultCode(name);
            if (!code)
                fail(n, "bad fax outcome \"" + name + "\" (sent, failed, busy, noanswer, lineerror, stopped, "
                        "memoryfull, refused or a code up to 127)");
            FaxJobOutcome o;
            o.result = *code;
            o.completed = attr(n, "completed").value_or("true") != "false";
            if (attr(n, "sent"))
                o.sent = static_cast<std::uint16_t>(numberAttr(n, "sent", 0, 0, 0xFFFF));
            f.outcomesInTurn.push_back(o);
        }
    }
    if (!status.empty())
        f.status = status;
    if (!keys.empty())
        f.keyResults = keys;
    if (!accounts.empty())
        f.accounts = accounts;
}

Description parseDescription(const std::string& xml, const std::filesystem::path& baseDir)
{
    Doc doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "description.xml", nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
            &xmlFreeDoc);
    if (!doc) {
        const xmlError* e = xmlGetLastError();
        throw std::runtime_error(e ? "line " + std::to_string(e->line) +
                                         ": not well-formed XML: " + e->message
                                   : "not well-formed XML");
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !is(root, "device"))
        fail(root, "the root element must be <device>");
    Description d;
    d.model = attr(root, "model").value_or("");
    if (d.model.empty())
        fail(root, "<device> needs a model");
    for (const xmlNode* n = root->children; n; n = n->next) {
        if (is(n, "user")) {
            d.userId = attr(n, "id").value_or("");
            d.password = attr(n, "password").value_or("");
        } else if (is(n, "http")) {
            readHttp(n, baseDir, d);
        } else if (is(n, "jobaccounting")) {
            readJobAccounting(n, d);
        } else if (is(n, "usb")) {
            readUsb(n, baseDir, d);
        } else if (is(n, "pjl")) {
            d.pjl = parsePjl(n, baseDir);
        } else if (is(n, "snmp")) {
            readSnmp(n, d);
        } else if (is(n, "fax")) {
            readFax(n, d);
        } else if (is(n, "scan2pc")) {
            Scan2PcPanel panel;
            panel.post = attr(n, "post").value_or("");
            panel.get = attr(n, "get").value_or("");
            panel.instance = attr(n, "instance").value_or(panel.instance);
            if (panel.instance.empty() || panel.instance.size() > 10 ||
                panel.instance.find_first_not_of("0123456789") != std::string::npos)
                fail(n, "bad scan-request instance \"" + panel.instance + "\"");
            d.scan2pc = panel;
        } else if (is(n, "addressbook")) {
            UserBookShape b;
            b.individuals = static_cast<int>(numberAttr(n, "individuals", b.individuals, 1, 2000));
            b.faxGroups = static_cast<int>(numberAttr(n, "faxgroups", b.faxGroups, 0, 500));
            b.emailGroups = static_cast<int>(numberAttr(n, "emailgroups", b.emailGroups, 0, 500));
            b.nameSize = static_cast<int>(numberAttr(n, "name", b.nameSize, 1, 128));
            b.numberSize = static_cast<int>(numberAttr(n, "number", b.numberSize, 1, 512));
            b.emailSize = static_cast<int>(numberAttr(n, "email", b.emailSize, 1, 512));
            d.addressBook = b;
        } else if (is(n, "configuration")) {
            d.configuration = std::make_shared<ConfigState>(content(n, baseDir).value_or(""));
        } else if (is(n, "solution")) {
            d.solution = std::make_shared<ConfigState>(content(n, baseDir).value_or(""));
        }
    }
    // Over USB the documents default to the ones served over HTTP.
    const std::pair<std::uint8_t, const char*> defaults[] = {{0xF4, "/QVR/CAP.XML"}, {0xF5, "/QVR/QVR.XML"}};
    for (auto [sel, path] : defaults) {
        const HttpPath* p = d.findPath(path);
        if (!d.usb.documents.count(sel) && p && p->hasDocument)
            d.usb.documents[sel].bytes = p->document;
    }
    return d;
}

// Reads a description file.
Description loadDescription(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("description " + file.string() + ": cannot be read");
    std::ostringstream ss;
    ss << in.rdbuf();
    try {
        return parseDescription(ss.str(), file.parent_path());
    } catch (const std::exception& e) {
        throw std::runtime_error("description " + file.string() + ": " + e.what());
    }
}

} // namespace devsim
