// The description of one simulated device, read from a small XML file.
//
//   <device model="...">
//     <user id="..." password="..."/>                     credentials the device checks
//     <http [serve=".."] [stall-bytes=".."] ...>           how every path without a serve of its own,
//                                                         and every path not listed, is answered
//       <path name="/QVR/QVR.XML" file="QVR.XML" type="text/xml" [auth="basic|digest"] [method="GET"]
//             [serve="silent|drip|cut|hold|endless|stall"] [drip-ms="1000"] [stall-bytes="300"]>
//                                                         silent: never answers; drip: sends the
//                                                         headers, then one body byte per drip-ms;
//                                                         cut: announces the whole body, sends its first
//                                                         half and closes; hold: sends the whole
//                                                         answer with its length and keeps the
//                                                         connection open; endless: sends the
//                                                         headers without a length, then body bytes
//                                                         as fast as the client takes them, until
//                                                         it goes or [endless-bytes] were sent;
//                                                         stall: announces the whole body (at
//                                                         least one byte more than stall-bytes),
//                                                         sends the headers and stall-bytes of it,
//                                                         then nothing more, the connection open
//         <answer status="401"/>                          answer to the 1st request of this path
//         <answer status="302" [location="/x"]/>          to the 2nd, ...; the last one repeats
//         <answer status="200" [file=".."|body=".."] [type=".."] [refuse="true"]/>
//                                                         refuse: a configuration save it answers is
//                                                         not taken
//       </path>
//     </http>
//     <jobaccounting>
//       <answer result="0xF1" [silent="true"] [body="hex"] [length="N"]/>  per login, the last repeats
//       <entry quota="0xFFFFFFFF" used="10"/>            up to eight
//       <group1>1 0 1 0 1 0</group1> <group2>...</group2>
//     </jobaccounting>
//     <usb vendor="0x...." product="0x...." deviceid="MFG:...;"|deviceidhex="00 4D.." [writes="fail"]
//          [serial="..."] [productname="..."] [manufacturer="..."] [writelimit="N"]>
//                                                         serial, productname, manufacturer: the
//                                                         strings the device list of the backend shows;
//                                                         writelimit: a bulk write takes at most N bytes and
//                                                         times out with that count
//       <document selector="0xF5" file=".." [accept="1"] [length="N"] [reply="hex"]/>  documents 0xF4-0xF6
//       <settings file=".." [refuse="0"] [length="N"] [reply="hex"]/>  device settings ("ALL?" / "DATA")
//       <registration reply=".." [header="hex"]/>          scan-to-PC registration reply
//       <fax2pc reply=".."/>                              fax-to-PC option reply, one per request,
//                                                         the last repeats (devsim/fax2pc.h)
//       <picture file=".." [length="N"]/>                 device picture (command 3)
//       <datetime current=".."/>                          clock document (0xF5, operation 3)
//       <vendor code="0x02" [value="0"] reply="hex"/>     fixed vendor request replies
//       <chunked code="0x0D" file=".." [length="N"]/>     documents read in 255-byte chunks
//       <diagnostic data="hex"/>                          reply bytes 10 on of the 0xA4 query
//       <sleep wake-ms="1200"/>                           a power-save sleeper: "PWRNAP" to E0 01 00,
//                                                         AA AA AA in status bytes 1-3 until a 99 00 00
//                                                         request and wake-ms of plat::tickMs() after it
//     </usb>
//     <pjl .../>                                          the PJL side (devsim/pjl.h)
//     <configuration file=".."/>                          the configuration state (devsim/config_state.h)
//     <solution file=".."/>                               the solution-settings state, USB document 0xF6
//     <fax caps="0x3F" ...>                              the fax unit (devsim/fax.h)
//     <addressbook [individuals="8"] [faxgroups="2"] [emailgroups="2"] [name="20"] [number="40"]
//                  [email="64"]/>                         the devsim program's user-based address
//                                                         book on port 9403 and USB, empty at start;
//                                                         its configuration document's Directory
//                                                         describes the same book
//     <scan2pc [post="/QVR/ScanFaxToPC.cgi"] [get="/QVR/UserSelect.xml"] [instance="1"]/>
//                                                         the devsim program's scan-to-PC panel, driven
//                                                         by lines on its standard input; a press
//                                                         answers the scan-request object of that
//                                                         instance (devsim/scan2pc.h)
//     <snmp [community="public"] [source="127.0.0.5"]>   SNMP v1 on UDP 161 (snmpd); the
//                                                         communities it answers, blank-separated
//       <firmware>V1_2.34</firmware>  <uptime>12345</uptime>  <picture index="1">p.png</picture>
//       <location>UTF-8 text</location>                 sysLocation.0
//       <status>04 00 00 00 00 00 00 00</status>  <scan>hex</scan>  <jobaccounting>2</jobaccounting>
//       <value oid="1.3.6..." type="string|hex|integer|timeticks|counter|gauge" value=".."
//              [size="N"] [answer="silent|error"] [error="5"]/>   devsim's responder only: a string
//                                                         of N bytes; a get or get-next reaching the
//                                                         object is never answered, or answered with
//                                                         the error status
//     </snmp>
//   </device>
// Files are relative to the description's folder. Numbers are decimal or 0x-hexadecimal. A
// `length` is the length the device announces in place of the real one; it still sends the real
// bytes. A `reply` gives the write reply's bytes (10 for a document, 8 for settings) in place of
// the built one; the write is then not kept. Without a deviceid the device does not answer the
// identification request.
#pragma once

#include "devsim/config_state.h"
#include "devsim/fax_script.h"
#include "devsim/pjl.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace devsim {

struct HttpAnswer {
    int status = 200;
    std::optional<std::string> location; // 302: the Location header, when given
    std::optional<std::string> body;     // when unset the path's document is sent
    std::string type;                    // Content-Type; empty: the path's
    bool refuse = false;                 // the device takes no document it was sent with this answer
};

struct HttpPath {
    enum class Serve { Normal, Silent, Drip, Cut, Hold, Endless, Stall };
    std::string name;
    std::string method; // empty: any
    bool basicAuth = false;
    bool digestAuth = false; // RFC 7616 Digest, MD5 with qop "auth"
    Serve serve = Serve::Normal;
    unsigned dripMs = 1000;
    std::uint64_t endlessBytes = 0; // 0: no end
    std::size_t stallBytes = 300;   // the body bytes a stalled answer sends
    std::string document;
    bool hasDocument = false;
    std::string type = "application/octet-stream";
    std::vector<HttpAnswer> answers;
};

struct JobAccountingAnswer {
    std::uint8_t result = 0xF1;
    bool silent = false;
    std::optional<std::string> body;     // raw body bytes instead of the built one
    std::optional<std::uint32_t> length; // the body length the header announces
};

struct JobAccounting {
    std::vector<JobAccountingAnswer> answers;
    std::uint32_t quota[8] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                              0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    std::uint32_t used[8] = {};
    std::uint8_t group1[6] = {};
    std::uint8_t group2[6] = {};
};

struct UsbDocument {
    std::string bytes;
    std::uint8_t acceptByte = 1; // byte 9 of the write reply
    std::optional<std::uint32_t> announcedLength;
};

struct ChunkedDocument {
    std::string bytes;
    std::optional<std::int32_t> announcedLength; // the length the device announces, when not the real one
};

struct Usb {
    std::uint16_t vendorId = 0x1A2B;
    std::uint16_t productId = 0x3C4D;
    std::optional<std::string> deviceId;
    std::string serial;                                       // the serial number the port list shows
    std::string productName;                                  // its product string
    std::string manufacturer;                                 // its manufacturer string
    bool failWrites = false;                                  // every bulk write fails
    std::uint32_t writeLimit = 0;                             // bytes one bulk write takes; 0 all
    std::map<std::uint8_t, UsbDocument> documents;            // selector 0xF4, 0xF5, 0xF6
    std::map<std::uint8_t, std::string> documentWriteReplies; // selector -> the 10 write reply bytes
    std::string settings;
    std::uint8_t settingsRefuseByte = 0; // byte 7 of the settings write reply
    std::optional<std::uint32_t> settingsLength;
    std::optional<std::string> settingsWriteReply; // the 8 write reply bytes in place of the built ones
    std::string registrationReply;
    std::optional<std::string> registrationHeader; // the 8 header bytes in place of the built ones
    std::vector<std::string> faxToPcReplies;       // per fax-to-PC option request, the last repeats
    // Option requests answered so far (shared by the copies of the description).
    std::shared_ptr<std::atomic<std::size_t>> faxToPcTaken = std::make_shared<std::atomic<std::size_t>>(0);
    std::string picture;
    std::optional<std::uint32_t> pictureLength;
    std::string dateTime;
    std::optional<UsbDocument> dateTimeReply;    // the clock reply's body and announced length as given
    std::map<std::uint32_t, std::string> vendor; // (code << 16 | value) -> reply
    std::map<std::uint8_t, ChunkedDocument> chunked;
    std::string diagnostic; // bytes 10.. of the 0xA4 reply
    // A device of the power-save kind: asleep until woken, awake this long after the wake request.
    std::optional<std::uint32_t> sleepWakeMs;
};

struct SnmpValue {
    std::string oid;
    std::string type; // string, hex, integer, timeticks, counter, gauge
    std::string value;
    // Served only by devsim's responder: a string `value` repeated to this many bytes (0: as it is),
    // and what a request that reaches this object gets ("": the object, "silent": no answer,
    // "error": the error status `error`).
    std::size_t size = 0;
    std::string answer{};
    int error = 5;
};

struct Snmp {
    bool present = false;
    std::vector<std::string> communities{"public"}; // each one answered
    std::string source; // the only manager address answered; empty: any
    std::vector<SnmpValue> values;
};

// The scan-to-PC panel the devsim program attaches: its HTTP paths (empty: the default ones) and the
// instance of the scan-request object its presses answer.
struct Scan2PcPanel {
    std::string post, get;
    std::string instance = "1";
};

// The shape of the devsim program's user-based address book (devsim/addressbook.h).
struct UserBookShape {
    int individuals = 8, faxGroups = 2, emailGroups = 2;
    int nameSize = 20, numberSize = 40, emailSize = 64;
};

struct Description {
    std::string model;
    std::string userId;
    std::string password;
    std::vector<HttpPath> paths;
    // The serve of the <http> element: for paths without their own and for paths not listed.
    HttpPath httpDefault;
    JobAccounting jobAccounting;
    Usb usb;
    Pjl pjl;
    Snmp snmp;
    FaxScript fax; // the fax unit (devsim/fax.h), when present
    std::optional<Scan2PcPanel> scan2pc;
    std::optional<UserBookShape> addressBook; // the devsim program's user-based book
    // Read and written by HTTP, USB 0xF5 and the settings frames when set; each device has its own.
    std::shared_ptr<ConfigState> configuration;
    std::shared_ptr<ConfigState> solution;

    // The path entry for a request path, or null.
    const HttpPath* findPath(const std::string& name) const;
};

// Reads a description file; throws std::runtime_error with the file and the fault.
Description loadDescription(const std::filesystem::path& file);
// Reads a description from text; files are taken relative to `baseDir`.
Description parseDescription(const std::string& xml, const std::filesystem::path& baseDir);

// Hex text ("1b 24 00", blanks allowed) to bytes; throws std::runtime_error on a bad digit.
std::string fromHex(const std::string& hex);

} // namespace devsim
