// Feeds arbitrary bytes, split at arbitrary points, through the device's frame handlers, the fax
// unit's among them.
#include "devsim/fax.h"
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
    // The fax unit, plain and with every feature, its key agreement given bytes of any kind too.
    for (std::uint8_t caps : {std::uint8_t(0x00), std::uint8_t(0x3F)}) {
        devsim::FaxScript script;
        script.present = true;
        script.caps = caps;
        devsim::FaxSim fax(script);
        devsim::FrameChain chain;
        chain.add(fax.makeHandler());
        chain.feed(all.substr(0, split));
        chain.feed(all.substr(split));
        chain.takeControl();
    }
    std::string r;
    devsim::vendorReply(d, data[0], static_cast<std::uint16_t>(size), r);
    return 0;
}
