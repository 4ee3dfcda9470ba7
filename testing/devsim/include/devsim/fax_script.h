// What a simulated device's fax unit answers (the <fax> element, devsim/fax.h).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace devsim {

struct FaxAccountAnswer {
    std::uint16_t result = 0;
    std::uint32_t quota = 10;
    std::uint8_t permission = 0;
};

struct FaxReply {
    enum class Kind { Normal, Late, Cut, WrongHeader, Silent };
    Kind kind = Kind::Normal;
    std::uint32_t delayMs = 3000; // Late
};

// What became of a job the unit took, as its reports tell: the device's result code, whether it is
// completed, and the pages sent (the job's page count when not given).
struct FaxJobOutcome {
    std::uint8_t result = 0;
    bool completed = true;
    std::optional<std::uint16_t> sent;
};

struct FaxScript {
    bool present = false;
    bool fax3 = false; // also listens on TCP port 9402
    std::uint8_t caps = 0x00;
    std::uint32_t memory = 0x100000;
    // The receive buffer of the connections the unit takes page data on (0: the system's own,
    // which grows): small, a sender's data wait on their way while the unit does not read.
    int receiveBuffer = 0;
    std::uint16_t timeoutSeconds = 60;
    std::uint16_t jobIds = 16;
    std::vector<std::uint32_t> status{0x01};
    std::vector<std::uint16_t> keyResults{0};
    bool offCurveKey = false;
    std::vector<FaxAccountAnswer> accounts{FaxAccountAnswer{}};
    std::string iv = std::string(32, '\0'); // 32 bytes
    // (sub-command << 16 | attempt from 1) -> how that query is answered.
    std::map<std::uint32_t, FaxReply> replies;
    std::optional<std::pair<std::uint16_t, std::uint32_t>> resetAt; // page, bytes received
    // The unit stops reading for the milliseconds once that page's header came (the first fax
    // with such a page only), as a device slow to take the page data.
    // page, milliseconds; taken once, and once more after each change of the script while it is set
    std::optional<std::pair<std::uint16_t, std::uint32_t>> pauseAt;
    // The TX report: its items' raw bytes, and the length the reply announces in place of the
    // real one (20 plus the items' bytes).
    std::vector<std::string> txItems;
    std::optional<std::uint32_t> txLength;
    bool txCloses = false; // the connection closes once the TX report is sent
    // The notify table the USB side serves (vendor request 0x1E).
    std::optional<std::string> notifyTable;
    // Outcomes of the jobs the unit took, by job id: each such job shows in the TX report after the
    // items above, and in FaxSim::notifyTable().
    std::map<std::uint16_t, FaxJobOutcome> outcomes;
    // Outcomes given in turn to the jobs whose fax ends (job end) without one above, the last
    // repeating (the description's <outcome> elements). With them the unit keeps its notify tables
    // current: the USB side's, and the SNMP object its device's responder serves.
    std::vector<FaxJobOutcome> outcomesInTurn;
};

// The device result code of an outcome's name ("sent", "failed", "busy", "noanswer", "lineerror",
// "stopped", "memoryfull", "refused") or of a number up to 127; nullopt for anything else.
std::optional<std::uint8_t> faxResultCode(const std::string& name);

// The raw bytes of one TX report item: job, start time, duration, kind, pages, the device's result
// code, and the number (form 0 packed four bits a digit, form 1 text, else none).
std::string faxTxReportItem(std::uint16_t job, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                            std::uint8_t minute, std::uint8_t minutes, std::uint8_t seconds, std::uint8_t kind,
                            std::uint16_t sent, std::uint16_t total, std::uint8_t result, std::uint8_t form,
                            const std::string& number);

} // namespace devsim
