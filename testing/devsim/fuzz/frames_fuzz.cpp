// Feeds arbitrary bytes, split at arbitrary points, through the device's frame handlers.
#include "devsim/frames.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const devsim::Description d = [] {
        devsim::Description x;
        x.model = "F";
        x.usb.documents[0xF5].bytes = "<root/>";
        x.usb.settings = "<s/>";
        x.usb.picture = "pic";
        x.usb.diagnostic = std::string(22, '\x01');
        return x;
    }();
    if (size == 0)
        return 0;
    std::size_t logins = 0;
    auto usb = devsim::makeUsbChain(d, logins);
    auto raw = devsim::makeRawPortChain(d, logins);
    std::size_t split = data[0] % (size + 1);
    std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
    split = split > all.size() ? all.size() : split;
    usb.feed(all.substr(0, split));
    usb.feed(all.substr(split));
    raw.feed(all);
    std::string r;
    devsim::vendorReply(d, data[0], static_cast<std::uint16_t>(size), r);
    return 0;
}
