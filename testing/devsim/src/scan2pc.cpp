// The scan-to-PC side of a simulated device.
#include "devsim/scan2pc.h"

#include "devsim/frames.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace devsim {

struct Scan2Pc::State {
    Scan2Pc::Paths paths;
    mutable std::mutex lock;
    std::string appList;
    int appLists = 0;
    int selectionRequests = 0;
    int notImplemented = 0;
    std::string selection;
};

namespace {

constexpr char kEsc = 0x1B;
constexpr std::uint32_t kMaxList = 1u << 20;

// Escapes a text for an attribute value.
std::string Escaped(const std::string& v)
{
    std::string out;
    for (char c : v) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The path of a request target, without its query.
std::string PathOf(const std::string& target)
{
    return target.substr(0, target.find('?'));
}

class Scan2PcUsbHandler final : public FrameHandler {
public:
    explicit Scan2PcUsbHandler(std::shared_ptr<Scan2Pc::State> s) : s_(std::move(s)) {}

    // 1B 9A 00 01 (the list), 01 01 (the selection's length) and 02 01 (its bytes).
    Result handle(std::string_view in, std::size_t& consumed, std::string& reply) override
    {
        if (in.size() < 3 || in[0] != kEsc || static_cast<std::uint8_t>(in[1]) != 0x9A)
            return Result::NotMine;
        const auto op = static_cast<std::uint8_t>(in[2]);
        if (op > 0x02)
            return Result::NotMine;
        if (in.size() < 8)
            return Result::NeedMore;
        std::lock_guard<std::mutex> lock(s_->lock);
        if (op == 0x00) {
            std::uint32_t n = getU32(in, 4);
            if (n > kMaxList) {
                consumed = in.size();
                return Result::Handled;
            }
            if (in.size() < 8 + std::size_t(n))
                return Result::NeedMore;
            consumed = 8 + n;
            s_->appList = std::string(in.substr(8, n));
            ++s_->appLists;
            reply.append({kEsc, static_cast<char>(0x9A), 0x00, 0x01, 0, 0, 0, 0});
            return Result::Handled;
        }
        consumed = 8;
        if (op == 0x01) {
            reply.append({kEsc, static_cast<char>(0x9A), 0x01, 0x01});
            putU32(reply, static_cast<std::uint32_t>(s_->selection.size()));
        } else {
            ++s_->selectionRequests;
            reply += s_->selection;
        }
        return Result::Handled;
    }

private:
    std::shared_ptr<Scan2Pc::State> s_;
};

} // namespace

// Joins `device` before its start(): takes its HTTP hook and adds a USB handler.
std::shared_ptr<Scan2Pc> Scan2Pc::attach(Device& device, Paths paths)
{
    auto state = std::make_shared<State>();
    state->paths = std::move(paths);
    device.setHttpHook([state](const HttpRecord& r, int& status, std::string& body, std::string& type) {
        const std::string path = PathOf(r.target);
        std::lock_guard<std::mutex> lock(state->lock);
        if (path == state->paths.post) {
            for (const MultipartPart& part : r.parts) {
                if (part.name == "scantopc") {
                    state->appList = part.content;
                    ++state->appLists;
                }
            }
            status = 200;
            body = "<root><result>OK</result></root>";
            type = "text/xml";
            return true;
        }
        if (path == state->paths.get) {
            ++state->selectionRequests;
            status = 200;
            const bool pending = state->notImplemented > 0 || state->selection.empty();
            if (state->notImplemented > 0)
                --state->notImplemented;
            body = pending ? std::string("not Implemented") : state->selection;
            type = "text/xml";
            return true;
        }
        return false;
    });
    device.addUsbHandler([state] { return std::make_unique<Scan2PcUsbHandler>(state); });
    return std::shared_ptr<Scan2Pc>(new Scan2Pc(state));
}

// Joins `device` before its start(): takes its HTTP hook and adds a USB handler.
std::shared_ptr<Scan2Pc> Scan2Pc::attach(Device& device)
{
    return attach(device, Paths{});
}

// The user's choice on the panel: entry `appIndex` (from 1) with setting name and value pairs.
void Scan2Pc::choose(int appIndex, const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><S2PC_Select><AppIndex Value=\"" +
                      std::to_string(appIndex) + "\"/>";
    for (const auto& [name, value] : values)
        doc += "<" + name + " Value=\"" + Escaped(value) + "\"/>";
    doc += "</S2PC_Select></root>\n";
    std::lock_guard<std::mutex> lock(state_->lock);
    state_->selection = doc;
}

// The next `count` HTTP selection requests are answered "not Implemented", chosen or not.
void Scan2Pc::answerNotImplemented(int count)
{
    std::lock_guard<std::mutex> lock(state_->lock);
    state_->notImplemented = count;
}

// A press on a network device's panel: the address answered once, then no such name.
void Scan2Pc::press(SnmpResponder& responder, const std::string& address, const std::string& hexBytes)
{
    SnmpValue value{address, "hex", hexBytes};
    SnmpValue gone{address, "hex", ""};
    gone.answer = "error";
    gone.error = 2;
    responder.script(address, {value, gone});
}

// The words of the line, the first one the command.
std::string Scan2Pc::command(const std::string& line, SnmpResponder* responder, const std::string& pressOid)
{
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "press") {
        std::string bytes, word;
        while (words >> word)
            bytes += (bytes.empty() ? "" : " ") + word;
        if (bytes.empty())
            bytes = "02 00 00 00 00 00 00 00";
        if (!responder)
            return "devsim: no SNMP responder for the press";
        try {
            fromHex(bytes);
        } catch (const std::exception& e) {
            return std::string("devsim: bad press bytes: ") + e.what();
        }
        press(*responder, pressOid, bytes);
        return "devsim: pressed " + bytes + " at " + pressOid;
    }
    if (verb == "choose") {
        int entry = 0;
        if (!(words >> entry) || entry < 1)
            return "devsim: choose needs an entry from 1";
        std::vector<std::pair<std::string, std::string>> values;
        std::string pair;
        while (words >> pair) {
            const std::size_t eq = pair.find('=');
            const std::string name = pair.substr(0, eq);
            const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
                return std::isalnum(c) || c == '_';
            });
            if (eq == std::string::npos || !plain)
                return "devsim: bad setting \"" + pair + "\"";
            values.emplace_back(name, pair.substr(eq + 1));
        }
        choose(entry, values);
        return "devsim: chosen " + std::to_string(entry);
    }
    if (verb == "busy") {
        int count = 0;
        if (!(words >> count) || count < 0)
            return "devsim: busy needs a count";
        answerNotImplemented(count);
        return "devsim: busy for " + std::to_string(count);
    }
    if (verb == "list")
        return "devsim: list " + appList();
    return "devsim: unknown command \"" + verb + "\"";
}

// The last application list received, and how many came.
std::string Scan2Pc::appList() const
{
    std::lock_guard<std::mutex> lock(state_->lock);
    return state_->appList;
}

// How many application lists came.
int Scan2Pc::appListsTaken() const
{
    std::lock_guard<std::mutex> lock(state_->lock);
    return state_->appLists;
}

// How many selection requests came (HTTP and USB data requests).
int Scan2Pc::selectionRequests() const
{
    std::lock_guard<std::mutex> lock(state_->lock);
    return state_->selectionRequests;
}

// The selection document answered from now on; empty before a choice.
std::string Scan2Pc::selection() const
{
    std::lock_guard<std::mutex> lock(state_->lock);
    return state_->selection;
}

} // namespace devsim
