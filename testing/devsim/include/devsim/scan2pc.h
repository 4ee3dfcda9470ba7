// The scan-to-PC side of a device: it keeps the application list the PC sends (HTTP part
// "scantopc" posted to the list path; USB 1B 9A 00 01 <length> <list>, answered with 8 bytes) and
// answers the selection path "not Implemented" until a test chooses an entry, then the document
// root/S2PC_Select with AppIndex and the chosen values (USB: 1B 9A 01 01 answers its length in
// bytes 4-7, 1B 9A 02 01 its bytes). A panel that is slow to answer says "not Implemented" to a
// given number of HTTP selection requests first.
#pragma once

#include "devsim/device.h"
#include "devsim/snmp_agent.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace devsim {

class Scan2Pc {
public:
    struct Paths {
        std::string post = "/QVR/ScanFaxToPC.cgi";
        std::string get = "/QVR/UserSelect.xml";
    };
    // Joins `device` before its start(): takes its HTTP hook and adds a USB handler.
    static std::shared_ptr<Scan2Pc> attach(Device& device, Paths paths);
    // The same with the default paths.
    static std::shared_ptr<Scan2Pc> attach(Device& device);

    // The user's choice on the panel: entry `appIndex` (from 1) with setting name and value pairs.
    void choose(int appIndex, const std::vector<std::pair<std::string, std::string>>& values = {});
    // The next `count` HTTP selection requests are answered "not Implemented", chosen or not.
    void answerNotImplemented(int count);
    // A press on a network device's panel: its responder answers the scan-request address once
    // with the event bytes (hex text), then "no such name" again, as once the PC has read them.
    static void press(SnmpResponder& responder, const std::string& address, const std::string& hexBytes);
    // One line of the devsim program's panel commands, and the line it answers:
    //   press [hex bytes]              a press on the network panel ("02 00 00 00 00 00 00 00" when
    //                                  no bytes are given), answered at `pressOid` (none without a
    //                                  responder)
    //   choose <entry> [name=value...] the user's choice of entry (from 1) with its settings
    //   busy <count>                   the next `count` selection requests find no choice yet
    //   list                           the last application list received
    std::string command(const std::string& line, SnmpResponder* responder, const std::string& pressOid);
    // The last application list received, and how many came.
    std::string appList() const;
    int appListsTaken() const;
    // How many selection requests came (HTTP and USB data requests).
    int selectionRequests() const;
    // The selection document answered from now on; empty before a choice.
    std::string selection() const;

    struct State;

private:
    explicit Scan2Pc(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

} // namespace devsim
