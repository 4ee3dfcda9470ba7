// The PJL side of a simulated device, on port 9100 and on the USB bulk pipe.
//
//   <pjl fmu="GOOD" psfilesys="1" dimmtotal="N" dimmfree="N" hddtotal="N" hddfree="N"
//        enabledmacro="65535" restart="ms">
//     <font id="1" type="0" typeface="Courier" symbolset="10U"/>   FSFONTINFO records
//     <macro id="5"/>                                             FSMACROINFO identifiers
//     <psfont name="Courier" size="35000"/>                       listed under ".../fonts"
//     <psform name="Invoice" size="1200"/>                        listed under ".../forms"
//     <reply command="@PJL INQUIRE PSFILESYS" hex=".."|body=".."/>  answer in place of the built one
//   </pjl>
// `fmu=""` leaves the FMU line out of INFO STATUS. `restart` is how long the device refuses new
// connections (port 9100 and USB opens) after a format, the closing line of a multi-job, or a
// single download or removal; 0 (the default) never restarts. A <reply> with an empty body makes
// the device keep silent on that command. Downloads join the lists (free size lowered by their
// kilobytes, rounded up); FLASH FORMAT empties them and frees the storage.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct _xmlNode;

namespace devsim {

class Device;
class FrameHandler;

struct PjlFont {
    std::uint8_t type = 0;
    std::uint16_t id = 0;
    std::string typeface;  // up to 20 bytes sent
    std::string symbolSet; // 3 bytes sent
};

struct PjlResource {
    std::string name;
    std::uint64_t size = 0;
};

struct Pjl {
    std::string fmu = "GOOD";
    std::string psFileSys = "1"; // the character sent at offset 24
    std::int64_t dimmTotal = 16777216, dimmFree = 8388608;
    std::int64_t hddTotal = 0, hddFree = 0;
    std::uint16_t enabledMacro = 65535;
    std::uint64_t restartMs = 0;
    std::vector<PjlFont> fonts;
    std::vector<std::uint16_t> macros;
    std::vector<PjlResource> psFonts, psForms;
    std::map<std::string, std::string> replies; // command line -> fixed answer
};

// Reads a <pjl> element; throws std::runtime_error on a bad value.
Pjl parsePjl(const _xmlNode* node, const std::filesystem::path& base);

// One command line the device took, in order.
struct PjlCommand {
    bool usb = false;
    int connection = 0; // port 9100 connections numbered from 1; 0 over USB
    std::string line;   // without its line end, "@PJL " included
    std::string data;   // a download: the bytes behind its command line up to the next UEL
};

// The device's PJL state: the answers it gives and the commands it was sent.
class PjlResponder {
public:
    PjlResponder(Pjl pjl, Device& device);

    // A handler for one port 9100 connection or for the USB chain.
    std::unique_ptr<FrameHandler> makeHandler(bool usb);
    // Every command taken so far.
    std::vector<PjlCommand> commands() const;
    // The command lines only, in order.
    std::vector<std::string> lines() const;
    void clear();

    // Builds the answer to one command line; false when it gets none. Changes the state it names.
    bool answer(const std::string& line, std::string& reply);
    // Records a line (and a download's data) taken by a handler.
    void record(PjlCommand c);
    // Starts the restart window when one is configured.
    void restart();
    // The next port 9100 connection number.
    int nextConnection();
    // Keeps what a finished download stores: a macro, a PCL font, a PostScript font or form,
    // its size taken from the free storage.
    void store(const PjlCommand& download);
    // Empties the storage: FLASH FORMAT.
    void format();
    // The state as it stands.
    Pjl state() const;

private:
    std::string listing(const std::string& path, const std::vector<PjlResource>& items) const;
    void formatLocked();

    mutable std::mutex lock_;
    Pjl pjl_;
    Device& device_;
    std::vector<PjlCommand> commands_;
    int connections_ = 0;
};

} // namespace devsim
