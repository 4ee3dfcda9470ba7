// The frame handlers of a simulated device.
#include "devsim/frames.h"
#include "devsim/config_state.h"
#include "devsim/fax2pc.h"

#include <algorithm>
#include <optional>

namespace devsim {
namespace {

constexpr char kEsc = 0x1B;
// The largest payload a frame may announce; larger frames are dropped.
constexpr std::uint32_t kMaxFrame = 64u * 1024 * 1024;

// Byte `i` of the input as a number.
std::uint8_t at(std::string_view in, std::size_t i)
{
    return static_cast<std::uint8_t>(in[i]);
}

class CommandHandler final : public FrameHandler {
public:
    CommandHandler(const Description& d, bool usb, std::size_t& logins) : d_(d), usb_(usb), count_(logins) {}

    // 16-byte header: 1B 91 00 00 00 00 00 <command> 00 00 00 01 <length>, then the payload.
    Result handle(std::string_view in, std::size_t& consumed, std::string& reply) override
    {
        if (in.size() < 2 || in[0] != kEsc || at(in, 1) != 0x91)
            return Result::NotMine;
        if (in.size() < 16)
            return Result::NeedMore;
        std::uint8_t command = at(in, 7);
        if (!usb_ && command != 4)
            return Result::NotMine;
        std::uint32_t n = getU32(in, 12);
        if (n > kMaxFrame) {
            consumed = in.size();
            return Result::Handled;
        }
        if (in.size() < 16 + std::size_t(n))
            return Result::NeedMore;
        consumed = 16 + n;
        std::string body;
        std::optional<std::uint32_t> announced;
        if (command == 4) {
            const auto& answers = d_.jobAccounting.answers;
            JobAccountingAnswer a;
            if (!answers.empty())
                a = answers[std::min(count_, answers.size() - 1)];
            ++count_;
            if (a.silent)
                return Result::Handled;
            body = a.body ? *a.body : jobAccountingBody(d_.jobAccounting, a.result);
            announced = a.length;
        } else if (command == 3) {
            body = d_.usb.picture;
            announced = d_.usb.pictureLength;
        }
        reply.append(in.substr(0, 12));
        putU32(reply, announced.value_or(static_cast<std::uint32_t>(body.size())));
        reply += body;
        return Result::Handled;
    }

private:
    const Description& d_;
    bool usb_;
    std::size_t& count_;
};

class DocumentHandler final : public FrameHandler {
public:
    explicit DocumentHandler(const Description& d) : d_(d), docs_(d.usb.documents) {}

    // 10-byte header: 1B 24 <selector> <operation> 00 00 <length>, then the data of a write.
    Result handle(std::string_view in, std::size_t& consumed, std::string& reply) override
    {
        if (in.size() < 2 || in[0] != kEsc || at(in, 1) != 0x24)
            return Result::NotMine;
        if (in.size() < 10)
            return Result::NeedMore;
        std::uint8_t sel = at(in, 2), op = at(in, 3);
        std::uint32_t n = getU32(in, 6);
        if (op == 0x02 && n > kMaxFrame) {
            consumed = in.size();
            return Result::Handled;
        }
        std::size_t total = 10 + (op == 0x02 ? n : 0);
        if (in.size() < total)
            return Result::NeedMore;
        consumed = total;
        auto it = docs_.find(sel);
        const std::string empty;
        ConfigState* held = sel == 0xF5 ? d_.configuration.get() : sel == 0xF6 ? d_.solution.get() : nullptr;
        const bool state = held != nullptr;
        const std::string stateDoc = state ? held->document() : std::string();
        const std::string& doc = state ? stateDoc : it == docs_.end() ? empty : it->second.bytes;
        std::optional<std::uint32_t> announced;
        if (it != docs_.end())
            announced = it->second.announcedLength;
        switch (op) {
        case 0x00:
            reply.append({kEsc, 0x24, static_cast<char>(sel), 0x00, 0x00, 0x00});
            putU32(reply, announced.value_or(static_cast<std::uint32_t>(doc.size())));
            break;
        case 0x01:
            reply += doc;
            break;
        case 0x02: {
            if (auto r = d_.usb.documentWriteReplies.find(sel); r != d_.usb.documentWriteReplies.end()) {
                reply += r->second;
                break;
            }
            std::uint8_t accept = it == docs_.end() ? 1 : it->second.acceptByte;
            if (accept && state) {
                held->merge(std::string(in.substr(10, n)));
            } else if (accept) {
                docs_[sel].bytes.assign(in.substr(10, n));
                docs_[sel].announcedLength.reset();
            }
            reply.append(
                {kEsc, 0x24, static_cast<char>(sel), 0x02, 0, 0, 0, 0, 0, static_cast<char>(accept)});
            break;
        }
        case 0x03: {
            const std::string body = d_.usb.dateTimeReply ? d_.usb.dateTimeReply->bytes : clock();
            reply.append({kEsc, 0x24, static_cast<char>(sel), 0x03, 0x00, 0x00});
            putU32(reply, d_.usb.dateTimeReply && d_.usb.dateTimeReply->announcedLength
                              ? *d_.usb.dateTimeReply->announcedLength
                              : static_cast<std::uint32_t>(body.size()));
            reply += body;
            break;
        }
        default:
            reply.append({kEsc, 0x24, static_cast<char>(sel), static_cast<char>(op), 0, 0, 0, 0, 0, 0});
            break;
        }
        return Result::Handled;
    }

private:
    // The clock document.
    std::string clock() const
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><QVRInfo><DateTime CURRENT=\"" + d_.usb.dateTime +
               "\"/></QVRInfo>";
    }

    const Description& d_;
    std::map<std::uint8_t, UsbDocument> docs_; // what a write leaves is read back
};

class SettingsHandler final : public FrameHandler {
public:
    explicit SettingsHandler(const Description& d) : d_(d), settings_(d.usb.settings) {}

    // 1B 23 <length> <payload>: the queries "ALL?" and "DATA", or a settings document to store.
    Result handle(std::string_view in, std::size_t& consumed, std::string& reply) override
    {
        if (in.size() < 2 || in[0] != kEsc || at(in, 1) != 0x23)
            return Result::NotMine;
        if (in.size() < 6)
            return Result::NeedMore;
        std::uint32_t n = getU32(in, 2);
        if (n > kMaxFrame) {
            consumed = in.size();
            return Result::Handled;
        }
        if (in.size() < 6 + std::size_t(n))
            return Result::NeedMore;
        consumed = 6 + n;
        std::string_view payload = in.substr(6, n);
        if (d_.configuration)
            settings_ = d_.configuration->document();
        if (payload == "ALL?") {
            reply.append({kEsc, 0x23});
            putU32(reply, d_.usb.settingsLength.value_or(static_cast<std::uint32_t>(settings_.size())));
            reply.append({0, 0});
        } else if (payload == "DATA") {
            reply += settings_;
        } else if (d_.usb.settingsWriteReply) {
            reply += *d_.usb.settingsWriteReply;
        } else {
            if (!d_.usb.settingsRefuseByte && d_.configuration)
                d_.configuration->merge(std::string(payload));
            else if (!d_.usb.settingsRefuseByte)
                settings_.assign(payload);
            reply.append({kEsc, 0x23, 0, 0, 0, 0, 0, static_cast<char>(d_.usb.settingsRefuseByte)});
        }
        return Result::Handled;
    }

private:
    const Description& d_;
    std::string settings_;
};

class RegistrationHandler final : public FrameHandler {
public:
    explicit RegistrationHandler(const Description& d) : d_(d) {}

    // 1B 9A 03 01 <length> <request text>; the reply is 1B 9A 03 01 <length> <reply text>.
    Result handle(std::string_view in, std::size_t& consumed, std::string& reply) override
    {
        if (in.size() < 2 || in[0] != kEsc || at(in, 1) != 0x9A)
            return Result::NotMine;
        // The other operations of 1B 9A are the scan-to-PC exchange's (devsim/scan2pc.h).
        if (in.size() >= 3 && at(in, 2) != 0x03)
            return Result::NotMine;
        if (in.size() < 8)
            return Result::NeedMore;
        std::uint32_t n = getU32(in, 4);
        if (n > kMaxFrame) {
            consumed = in.size();
            return Result::Handled;
        }
        if (in.size() < 8 + std::size_t(n))
            return Result::NeedMore;
        consumed = 8 + n;
        if (d_.usb.registrationHeader) {
            reply += *d_.usb.registrationHeader;
        } else {
            reply.append({kEsc, static_cast<char>(0x9A), 0x03, 0x01});
            putU32(reply, static_cast<std::uint32_t>(d_.usb.registrationReply.size()));
        }
        reply += d_.usb.registrationReply;
        return Result::Handled;
    }

private:
    const Description& d_;
};

class DiagnosticHandler final : public FrameHandler {
public:
    explicit DiagnosticHandler(const Description& d) : d_(d) {}

    // 1B A4 <16-bit length> <payload>; the reply is 1B A4 <16-bit length>, six zero bytes, the data.
    Result handle(std::string_view in, std::size_t& consumed, std::string& reply) override
    {
        if (in.size() < 2 || in[0] != kEsc || at(in, 1) != 0xA4)
            return Result::NotMine;
        if (in.size() < 4)
            return Result::NeedMore;
        std::size_t n = (std::size_t(at(in, 2)) << 8) | at(in, 3);
        if (in.size() < 4 + n)
            return Result::NeedMore;
        consumed = 4 + n;
        std::string body(6, '\0');
        body += d_.usb.diagnostic;
        std::size_t len = std::min<std::size_t>(body.size(), 0xFFFF);
        reply.append({kEsc, static_cast<char>(0xA4), static_cast<char>(len >> 8), static_cast<char>(len)});
        reply.append(body, 0, len);
        return Result::Handled;
    }

private:
    const Description& d_;
};

} // namespace

void putU32(std::string& out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

std::uint32_t getU32(std::string_view in, std::size_t i)
{
    return (std::uint32_t(at(in, i)) << 24) | (std::uint32_t(at(in, i + 1)) << 16) |
           (std::uint32_t(at(in, i + 2)) << 8) | at(in, i + 3);
}

void FrameChain::add(std::unique_ptr<FrameHandler> handler)
{
    handlers_.push_back(std::move(handler));
}

// Appends the bytes and answers every complete frame at the front.
void FrameChain::addFront(std::unique_ptr<FrameHandler> handler)
{
    handlers_.insert(handlers_.begin(), std::move(handler));
}

FrameHandler::Control FrameChain::takeControl()
{
    FrameHandler::Control c;
    for (auto& h : handlers_)
        h->takeControl(c);
    return c;
}

std::string FrameChain::feed(std::string_view bytes)
{
    // With nothing waiting the bytes are read where they are, and only what is left waits.
    const bool direct = pending_.empty();
    if (!direct)
        pending_.append(bytes);
    const std::string_view all = direct ? bytes : std::string_view(pending_);
    std::string replies;
    std::size_t pos = 0;
    bool held = false;
    while (pos < all.size() && !held) {
        std::string_view rest = all.substr(pos);
        if (rest.size() == 1 && rest[0] == kEsc)
            break; // the start of a frame whose kind is not known yet
        bool waiting = false, taken = false;
        for (auto& h : handlers_) {
            std::size_t consumed = 0;
            auto r = h->handle(rest, consumed, replies);
            if (r == FrameHandler::Result::Handled) {
                pos += std::clamp<std::size_t>(consumed, 1, rest.size());
                taken = true;
                held = h->holding();
                break;
            }
            waiting = waiting || r == FrameHandler::Result::NeedMore;
        }
        if (taken)
            continue;
        if (waiting)
            break;
        // Nobody's frame: pass over it up to the next ESC.
        std::size_t next = rest.find(kEsc, 1);
        pos += next == std::string_view::npos ? rest.size() : next;
    }
    if (direct)
        pending_.assign(all.substr(pos));
    else
        pending_.erase(0, pos);
    return replies;
}

std::unique_ptr<FrameHandler> makeCommandHandler(const Description& d, bool usb, std::size_t& logins)
{
    return std::make_unique<CommandHandler>(d, usb, logins);
}
std::unique_ptr<FrameHandler> makeDocumentHandler(const Description& d)
{
    return std::make_unique<DocumentHandler>(d);
}
std::unique_ptr<FrameHandler> makeSettingsHandler(const Description& d)
{
    return std::make_unique<SettingsHandler>(d);
}
std::unique_ptr<FrameHandler> makeRegistrationHandler(const Description& d)
{
    return std::make_unique<RegistrationHandler>(d);
}
std::unique_ptr<FrameHandler> makeDiagnosticHandler(const Description& d)
{
    return std::make_unique<DiagnosticHandler>(d);
}

FrameChain makeUsbChain(const Description& d, std::size_t& logins)
{
    FrameChain c;
    c.add(makeDocumentHandler(d));
    c.add(makeSettingsHandler(d));
    c.add(makeRegistrationHandler(d));
    c.add(makeFaxToPcHandler(d));
    c.add(makeCommandHandler(d, true, logins));
    c.add(makeDiagnosticHandler(d));
    return c;
}

FrameChain makeRawPortChain(const Description& d, std::size_t& logins)
{
    FrameChain c;
    c.add(makeCommandHandler(d, false, logins));
    return c;
}

// The 80-byte body: FF, result, two zero bytes, eight (quota, used) pairs, the two groups.
std::string jobAccountingBody(const JobAccounting& ja, std::uint8_t result)
{
    std::string body;
    body.push_back(static_cast<char>(0xFF));
    body.push_back(static_cast<char>(result));
    body.append(2, '\0');
    for (int i = 0; i < 8; ++i) {
        putU32(body, ja.quota[i]);
        putU32(body, ja.used[i]);
    }
    body.append(reinterpret_cast<const char*>(ja.group1), 6);
    body.append(reinterpret_cast<const char*>(ja.group2), 6);
    return body;
}

// The fax notify table's reply: value 0 its size after 1E 00, value b its block b of 255 bytes.
std::string notifyTableReply(const std::string& table, std::uint16_t value)
{
    std::string reply;
    if (value == 0) {
        reply = std::string("\x1E\x00", 2);
        putU32(reply, static_cast<std::uint32_t>(table.size()));
        reply.append(2, '\0');
        return reply;
    }
    std::size_t from = (std::size_t(value) - 1) * 255;
    if (from < table.size())
        reply = table.substr(from, 255);
    return reply;
}

// Fixed replies from the description; chunked documents: value 0 the length, value n chunk n.
bool vendorReply(const Description& d, std::uint8_t code, std::uint16_t value, std::string& reply)
{
    reply.clear();
    auto fixed = d.usb.vendor.find((std::uint32_t(code) << 16) | value);
    if (fixed != d.usb.vendor.end()) {
        reply = fixed->second;
        return true;
    }
    if (code == 0x1E && d.fax.notifyTable) {
        reply = notifyTableReply(*d.fax.notifyTable, value);
        return true;
    }
    auto doc = d.usb.chunked.find(code);
    if (doc == d.usb.chunked.end())
        return false;
    const std::string& bytes = doc->second.bytes;
    std::int64_t n = doc->second.announcedLength.value_or(static_cast<std::int32_t>(bytes.size()));
    if (value == 0) {
        reply.append(2, '\0');
        putU32(reply, static_cast<std::uint32_t>(static_cast<std::int32_t>(n)));
        reply.append(2, '\0');
        return true;
    }
    // Chunk `value` holds document bytes (value-1)*255 on; past the real bytes it is zero-filled.
    std::int64_t from = (std::int64_t(value) - 1) * 255;
    std::int64_t count = std::clamp<std::int64_t>(n - from, 0, 255);
    reply.assign(static_cast<std::size_t>(count), '\0');
    for (std::int64_t i = 0; i < count; ++i)
        if (from + i < static_cast<std::int64_t>(bytes.size()))
            reply[static_cast<std::size_t>(i)] = bytes[static_cast<std::size_t>(from + i)];
    return true;
}

} // namespace devsim
