#include "devsim/fax2pc.h"

#include <atomic>
#include <string>

namespace devsim {

namespace {

constexpr char kEsc = 0x1B;
constexpr std::uint32_t kMaxRequest = 1u << 20;

class FaxToPcHandler final : public FrameHandler {
public:
    explicit FaxToPcHandler(const Description& d) : d_(d) {}

    // The option request (1B F3 FF 00) or the fetch of its reply (1B F3 FE 00).
    Result handle(std::string_view in, std::size_t& consumed, std::string& reply) override
    {
        if (in.size() < 2 || in[0] != kEsc || static_cast<std::uint8_t>(in[1]) != 0xF3)
            return Result::NotMine;
        if (in.size() < 8)
            return Result::NeedMore;
        const auto kind = static_cast<std::uint8_t>(in[2]);
        if (kind == 0xFE) {
            consumed = 8;
            reply += pending_;
            pending_.clear();
            return Result::Handled;
        }
        if (kind != 0xFF)
            return Result::NotMine;
        std::uint32_t n = getU32(in, 4);
        if (n > kMaxRequest) {
            consumed = in.size();
            return Result::Handled;
        }
        if (in.size() < 8 + std::size_t(n))
            return Result::NeedMore;
        consumed = 8 + n;
        const auto& replies = d_.usb.faxToPcReplies;
        std::size_t i = (*d_.usb.faxToPcTaken)++;
        pending_ = replies.empty() ? std::string() : replies[std::min(i, replies.size() - 1)];
        reply.append({kEsc, static_cast<char>(0xF3), static_cast<char>(0xFF), 0x00});
        putU32(reply, static_cast<std::uint32_t>(pending_.size()));
        return Result::Handled;
    }

private:
    const Description& d_;
    std::string pending_;
};

} // namespace

std::unique_ptr<FrameHandler> makeFaxToPcHandler(const Description& d)
{
    return std::make_unique<FaxToPcHandler>(d);
}

} // namespace devsim
