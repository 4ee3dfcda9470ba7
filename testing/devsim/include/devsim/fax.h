// The device's fax unit: the fax protocol on port 9100 (and 9402 for a FAX3 device) and the USB bulk
// side, first in each chain so page bytes reach no other handler. The key exchange and page
// decryption run over OpenSSL's libcrypto (secp160r1, AES-256-CBC); T.6 pages are decoded with
// libtiff.
//
//   <fax caps="0x3F" memory="1048576" timeout="60" jobids="16" fax3="true"
//        iv="32 bytes of hex">                  the fixed initialisation value of the page and account encryption
//     <status flags="0x01"/>                    per status query, the last repeats
//     <key result="0" [offcurve="true"]/>       per key exchange, the last repeats
//     <account result="0" quota="10" permission="0"/>  per account check, the last repeats
//     <reply query="3" attempt="1" kind="late|cut|header|silent" [delay-ms="3000"]/>
//                                               the attempt-th query of that sub-command answered so
//     <reset page="2" after="100"/>             resets the connection once page 2 brought 100 bytes
//     <pause page="1" ms="3000"/>               reads nothing for 3 s once page 1's header came (once)
//     <txreport [length="N"] [close="true"]>    answers the TX report request (class 03) with its items
//                                               (and then closes the connection)
//       <item job="5" month="3" day="14" hour="9" minute="30" minutes="1" seconds="5" kind="1"
//             sent="2" total="2" result="0" form="0" number="0123"/>   or <item raw="hex"/>
//     </txreport>
//     <notify>hex</notify>                      the notify table of the USB side (vendor request 0x1E:
//                                               value 0 the size, value b its block b of 255 bytes)
//     <outcome result="sent|failed|busy|noanswer|lineerror|stopped|memoryfull|refused|N"
//              [completed="false"] [sent="N"]/>  the outcome of each job whose fax ends, in turn, the
//                                               last repeating; the TX report, the USB notify table
//                                               (unless <notify> fixes it) and the SNMP notify object
//                                               (devsim's responder then answers SNMP) report them
//   </fax>
//
// With a record folder, each fax taken is written there as "fax-NNNN.tif" (numbered from 1, after
// the highest already there), one T.6 directory a page with the page's bytes as received, rewritten
// as each page ends. A page's height is the rows its data decodes to, each page its own.
#pragma once

#include "devsim/fax_script.h"
#include "devsim/frames.h"

#include <functional>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace devsim {

struct FaxImageHeaderRecord {
    std::string hostBlock; // 20 bytes
    std::uint16_t quality = 0, optionA = 0, optionB = 0, width = 0, pageCount = 0, height = 0;
    std::uint32_t totalSize = 0;
    std::vector<std::pair<std::uint16_t, std::string>> addressees; // job id, unpacked number
    std::uint32_t length = 0;                                        // the request's length field
};

struct FaxAccountRecord {
    bool longForm = false;
    std::uint32_t userIdLength = 0, passwordLength = 0; // as announced
    std::string userId, password;                       // decrypted when the fields were encrypted
    std::uint8_t kind = 0;                              // the long form's account kind
    bool decrypted = false;
};

struct FaxPageRecord {
    std::uint16_t number = 0;
    std::uint32_t announced = 0; // the page header's size
    bool encrypted = false;
    std::vector<std::uint32_t> blockLengths; // encrypted block lengths as announced
    std::string data;                        // the plain page bytes
    bool complete = false;
    bool decoded = false;   // libtiff decoded the page as T.6, up to its end
    std::string bitmap;     // its rows, 1 bit a pixel (1 black), (width + 7) / 8 bytes a row
    std::uint32_t rows = 0; // rows decoded: the page's own height
    int fax = -1;           // the index in `headers` of the fax it belongs to; -1 before any
};

struct FaxRecords {
    std::vector<std::uint8_t> queries; // sub-commands of the class 01 requests, in order
    std::vector<FaxImageHeaderRecord> headers;
    std::vector<FaxAccountRecord> accounts;
    std::vector<FaxPageRecord> pages;
    int jobEnds = 0;
    int cancels = 0;
    std::vector<std::string> txReportHosts; // the host block of each TX report request
    std::vector<std::string> faults; // what the device could not take (bad blocks, failed decryption)
};

// The fax unit of one device, shared by its connections.
class FaxSim {
public:
    explicit FaxSim(FaxScript script);
    ~FaxSim();

    // A handler for one new connection (its own key agreement).
    std::unique_ptr<FrameHandler> makeHandler();
    // Changes the script while the device runs.
    void script(const std::function<void(FaxScript&)>& change);
    FaxRecords records() const;
    void clearRecords();
    // The network notify table of the jobs taken that have an outcome (9-byte IPv4 records: the
    // host block's address and two zero bytes, the job id, the result with 0x80 while not
    // completed), in the order the jobs came.
    std::string notifyTable() const;
    // The USB notify table of the same jobs (3-byte records: the job id, the result with 0x80
    // while not completed).
    std::string usbNotifyTable() const;
    // Whether the unit keeps its notify tables current itself (outcomes in turn, no fixed table).
    bool keepsNotifyTables() const;
    // Called, on the thread that fed the unit and outside its lock, when a job gets its outcome in
    // turn. Before the device starts.
    void onOutcome(std::function<void()> changed);
    // Writes each fax's pages as a TIFF file in the folder (devsim/fax.h, top). Before the device
    // starts.
    void setRecordFolder(const std::filesystem::path& folder);

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace devsim
