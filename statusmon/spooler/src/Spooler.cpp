#include "statusmon/Spooler.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <unordered_map>

#include "plat/resolve.h"
#include "plat/text.h"
#include "plat/usb_ports.h"

namespace {

// The parts of a device URI; false when it does not parse.
bool separate(const std::wstring& uri, std::string& scheme, std::string& host, std::string& resource)
{
    char s[32], user[256], h[256], res[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, plat::toUtf8(uri).c_str(), s, sizeof s, user, sizeof user, h,
                        sizeof h, &port, res, sizeof res) < HTTP_URI_STATUS_OK)
        return false;
    scheme = plat::toLowerAscii(std::string(s));
    host = h;
    if (host.size() > 1 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    resource = res;
    return true;
}

// Whether the scheme is one of a TCP/IP port.
bool isTcpScheme(const std::string& scheme)
{
    return scheme == "socket" || scheme == "lpd" || scheme == "ipp" || scheme == "ipps" || scheme == "http";
}

// The value of one query field of a URI resource ("?serial=...&...").
std::string queryField(const std::string& resource, const std::string& name)
{
    const std::size_t q = resource.find('?');
    if (q == std::string::npos)
        return {};
    const std::string rest = resource.substr(q + 1);
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find('&', start);
        if (end == std::string::npos)
            end = rest.size();
        const std::string part = rest.substr(start, end - start);
        if (part.rfind(name + "=", 0) == 0)
            return part.substr(name.size() + 1);
        start = end + 1;
    }
    return {};
}

// A connection to the scheduler: a print server's own on 631, or the thread's default one to the
// scheduler the environment names, which stays open between requests (a poll asks several times).
class Scheduler {
public:
    // Connects to the print server when one is named.
    explicit Scheduler(const std::wstring& server)
        : local_(server.empty()),
          own_(local_ ? nullptr
                      : httpConnect2(plat::toUtf8(server).c_str(), 631, nullptr, AF_UNSPEC,
                                     HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr))
    {
    }
    // Closes a print server's connection.
    ~Scheduler()
    {
        if (own_)
            httpClose(own_);
    }
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    // Whether requests can be sent.
    bool ok() const { return local_ || own_; }
    // The connection to hand to the requests (the default one for the local scheduler).
    http_t* http() const { return local_ ? CUPS_HTTP_DEFAULT : own_; }

private:
    bool local_;
    http_t* own_;
};

// Whether a job's reasons hold "job-incoming".
bool hasIncoming(ipp_attribute_t* reasons)
{
    for (int i = 0; reasons && i < ippGetCount(reasons); ++i)
        if (const char* r = ippGetString(reasons, i, nullptr); r && std::string(r) == "job-incoming")
            return true;
    return false;
}

// A queue's name, URI, driver and state, without its port name.
Spooler::Printer printerOf(const cups_dest_t& d)
{
    Spooler::Printer p;
    p.name = plat::fromUtf8(d.name);
    const char* uri = cupsGetOption("device-uri", d.num_options, d.options);
    const char* model = cupsGetOption("printer-make-and-model", d.num_options, d.options);
    const char* state = cupsGetOption("printer-state", d.num_options, d.options);
    p.deviceUri = plat::fromUtf8(uri ? uri : "");
    p.driverName = plat::fromUtf8(model ? model : "");
    if (state && std::atoi(state) == IPP_PSTATE_STOPPED) {
        p.attributes |= Spooler::kAttributeWorkOffline;
        p.status |= Spooler::kPrinterPaused;
    }
    return p;
}

} // namespace

// Every queue with its URI, driver, state and job count.
bool Spooler::EnumPrinters(std::vector<Printer>& printers, const std::wstring& server)
{
    return enumerate(printers, server, true);
}

// The queues, their port names only when asked (a USB port's name asks the USB layer).
bool Spooler::enumerate(std::vector<Printer>& printers, const std::wstring& server, bool portNames)
{
    printers.clear();
    const Scheduler scheduler(server);
    if (!scheduler.ok())
        return false;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(scheduler.http(), &dests);
    const ipp_status_t status = cupsLastError();
    const bool ok =
        count > 0 || status <= IPP_STATUS_OK_EVENTS_COMPLETE || status == IPP_STATUS_ERROR_NOT_FOUND;
    for (int i = 0; ok && i < count; ++i) {
        if (dests[i].instance)
            continue;
        printers.push_back(printerOf(dests[i]));
        if (portNames)
            printers.back().portName = PortNameOf(printers.back().deviceUri);
    }
    cupsFreeDests(count, dests);
    return ok;
}

// The queues' ports, each once, in queue order.
bool Spooler::EnumPorts(std::vector<Port>& ports, const std::wstring& server)
{
    ports.clear();
    std::vector<Printer> printers;
    if (!EnumPrinters(printers, server))
        return false;
    for (const Printer& p : printers) {
        bool seen = false;
        for (const Port& port : ports)
            seen = seen || port.name == p.portName;
        if (seen || p.portName.empty())
            continue;
        Port port;
        port.name = p.portName;
        port.monitor = MonitorOf(p.deviceUri);
        port.description = port.monitor;
        port.type = 3; // read and write
        ports.push_back(port);
    }
    return true;
}

// The named queue alone: one Get-Printer-Attributes of the few attributes read (the list of every
// queue, or a destination with all its options, costs a poll of many printers too much).
std::wstring Spooler::DefaultPrinterName()
{
    cups_dest_t* chosen = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    const std::wstring name = chosen ? plat::fromUtf8(chosen->name) : std::wstring();
    cupsFreeDests(chosen ? 1 : 0, chosen);
    return name;
}

namespace {

// The attributes GetPrinter reads, and the fewer a poll's question reads (the queue's name, state
// and job count).
constexpr const char* kPrinterAttributes[] = {"printer-name", "printer-state", "queued-job-count",
                                              "device-uri", "printer-make-and-model"};
constexpr int kAllPrinterAttributes = 5;
constexpr int kPolledPrinterAttributes = 3;

// Get-Printer-Attributes of the queue, of the first `count` of kPrinterAttributes (the list of every
// queue, or a destination with all its options, costs a poll of many printers too much).
ipp_t* printerRequest(const std::wstring& name, int count)
{
    char uri[1024];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", plat::toUtf8(name).c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", count, nullptr,
                  kPrinterAttributes);
    return request;
}

// The queue from the scheduler's answer (freed), read in one pass over its attributes; false when
// the answer is not the queue's.
bool printerFromResponse(const std::wstring& name, ipp_t* response, Spooler::Printer& printer)
{
    Spooler::Printer p;
    const char* found = nullptr;
    const bool answered = response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    for (ipp_attribute_t* a = answered ? ippFirstAttribute(response) : nullptr; a;
         a = ippNextAttribute(response)) {
        const char* attribute = ippGetName(a);
        if (!attribute)
            continue;
        const ipp_tag_t tag = ippGetValueTag(a);
        const std::string_view n = attribute;
        if (n == "printer-name" && (tag == IPP_TAG_NAME || tag == IPP_TAG_NAMELANG)) {
            if (!found)
                found = ippGetString(a, 0, nullptr);
        } else if (n == "printer-state" && tag == IPP_TAG_ENUM) {
            if (ippGetInteger(a, 0) == IPP_PSTATE_STOPPED) {
                p.attributes |= Spooler::kAttributeWorkOffline;
                p.status |= Spooler::kPrinterPaused;
            }
        } else if (n == "queued-job-count" && tag == IPP_TAG_INTEGER) {
            p.jobs = static_cast<DWORD>(std::max(ippGetInteger(a, 0), 0));
            p.jobsKnown = true;
        } else if (n == "device-uri" || n == "printer-make-and-model") {
            const char* value = ippGetString(a, 0, nullptr);
            (n == "device-uri" ? p.deviceUri : p.driverName) = plat::fromUtf8(value ? value : "");
        }
    }
    const bool ok = found && plat::fromUtf8(found) == name;
    if (ok) {
        p.name = name;
        printer = p;
    }
    ippDelete(response);
    return ok;
}

// The thread's own connection to the scheduler CUPS_SERVER names, kept between questions as the
// library keeps its default one; one question at a time has it.
class KeptConnection {
public:
    KeptConnection() = default;
    KeptConnection(const KeptConnection&) = delete;
    KeptConnection& operator=(const KeptConnection&) = delete;
    ~KeptConnection() { close(); }
    // The connection for one question; null while another has it or when none can be made.
    http_t* take()
    {
        if (taken_)
            return nullptr;
        const char* server = cupsServer();
        const int port = ippPort();
        const http_encryption_t encryption = cupsEncryption();
        if (http_ && (server_ != (server ? server : "") || port_ != port || encryption_ != encryption))
            close();
        if (!http_ && server) {
            http_ = httpConnect2(server, port, nullptr, AF_UNSPEC, encryption, 1, 30000, nullptr);
            server_ = server;
            port_ = port;
            encryption_ = encryption;
        }
        taken_ = http_ != nullptr;
        return http_;
    }
    // Gives the connection back: kept when the exchange ended cleanly, else closed.
    void giveBack(bool clean)
    {
        if (!clean)
            close();
        taken_ = false;
    }

private:
    void close()
    {
        if (http_)
            httpClose(http_);
        http_ = nullptr;
    }

    http_t* http_ = nullptr;
    bool taken_ = false;
    std::string server_;
    int port_ = 0;
    http_encryption_t encryption_ = HTTP_ENCRYPTION_IF_REQUESTED;
};

KeptConnection& keptConnection()
{
    thread_local KeptConnection kept;
    return kept;
}

// The thread's Get-Printer-Attributes questions, built once a queue and scheduler port and sent
// again with a new request id; a bounded number is kept.
class KeptQuestions {
public:
    KeptQuestions() = default;
    KeptQuestions(const KeptQuestions&) = delete;
    KeptQuestions& operator=(const KeptQuestions&) = delete;
    ~KeptQuestions() { clear(); }
    ipp_t* question(const std::wstring& name)
    {
        const int port = ippPort();
        auto it = questions_.find(name);
        if (it != questions_.end() && it->second.port != port) {
            ippDelete(it->second.request);
            questions_.erase(it);
            it = questions_.end();
        }
        if (it == questions_.end()) {
            if (questions_.size() >= kKept)
                clear();
            it = questions_.emplace(name, Kept{printerRequest(name, kPolledPrinterAttributes), port}).first;
        }
        requestId_ = requestId_ % 0x7FFFFFFF + 1; // IPP's ids are positive
        ippSetRequestId(it->second.request, requestId_);
        return it->second.request;
    }

private:
    static constexpr std::size_t kKept = 256;
    struct Kept {
        ipp_t* request;
        int port;
    };
    void clear()
    {
        for (auto& [name, kept] : questions_)
            ippDelete(kept.request);
        questions_.clear();
    }
    std::unordered_map<std::wstring, Kept> questions_;
    int requestId_ = 0;
};

KeptQuestions& keptQuestions()
{
    thread_local KeptQuestions kept;
    return kept;
}

// Posts the request whole (no wait for the scheduler's "100 Continue"); false when it could not be
// sent.
bool postWhole(http_t* http, ipp_t* request, const char* resource)
{
    httpClearFields(http);
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
    httpSetLength(http, ippLength(request));
    if (httpPost(http, resource) != 0)
        return false;
    ippSetState(request, IPP_STATE_IDLE);
    for (ipp_state_t state = IPP_STATE_IDLE; state != IPP_STATE_DATA;)
        if ((state = ippWrite(http, request)) == IPP_STATE_ERROR)
            return false;
    return httpFlushWrite(http) >= 0; // the rest of the body, else it waits for the answer's read
}

// The answer to the question posted on the connection when HTTP's status is OK, else null; whether
// the connection can carry the next question.
ipp_t* answerOf(http_t* http, bool& clean)
{
    ipp_t* response = cupsGetResponse(http, "/");
    clean = response && httpGetStatus(http) == HTTP_STATUS_OK;
    if (!clean) {
        ippDelete(response);
        return nullptr;
    }
    if (httpGetState(http) != HTTP_STATE_WAITING)
        httpFlush(http);
    return response;
}

// The queue's first `count` of kPrinterAttributes through the library's default connection.
bool askPrinter(const std::wstring& name, int count, Spooler::Printer& printer)
{
    const Scheduler scheduler({});
    return printerFromResponse(name, cupsDoRequest(scheduler.http(), printerRequest(name, count), "/"),
                               printer);
}

} // namespace

bool Spooler::GetPrinter(const std::wstring& name, Printer& printer)
{
    if (name.empty())
        return false;
    return askPrinter(name, kAllPrinterAttributes, printer);
}

// Sends the queue's question on the thread's kept connection; none when there is no name, the
// connection is busy or the question cannot be sent.
Spooler::PrinterQuery::PrinterQuery(const std::wstring& name) : name_(name)
{
    if (name_.empty())
        return;
    http_t* http = keptConnection().take();
    if (!http)
        return;
    const bool sent = postWhole(http, keptQuestions().question(name_), "/");
    if (sent)
        http_ = http;
    else
        keptConnection().giveBack(false);
}

// Reads and drops an answer not read.
Spooler::PrinterQuery::~PrinterQuery()
{
    if (!http_)
        return;
    bool clean = false;
    ippDelete(answerOf(static_cast<http_t*>(http_), clean));
    keptConnection().giveBack(clean);
}

// The answer to the question sent; the library's exchange of it when none was sent or it was not
// answered with OK (a scheduler that closed the kept connection, or one asking to authenticate).
bool Spooler::PrinterQuery::Read(Printer& printer)
{
    if (http_) {
        bool clean = false;
        ipp_t* response = answerOf(static_cast<http_t*>(http_), clean);
        http_ = nullptr;
        keptConnection().giveBack(clean);
        if (clean)
            return printerFromResponse(name_, response, printer);
    }
    return !name_.empty() && askPrinter(name_, kPolledPrinterAttributes, printer);
}

// Get-Jobs of the queue's unfinished jobs with their states and reasons.
bool Spooler::EnumJobs(const std::wstring& printer, std::vector<Job>& jobs)
{
    jobs.clear();
    const Scheduler scheduler({});
    char uri[1024];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", plat::toUtf8(printer).c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
    static const char* const wanted[] = {"job-id", "job-name", "job-state", "job-state-reasons"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, wanted);
    ipp_t* response = cupsDoRequest(scheduler.http(), request, "/");
    const bool ok = response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    Job job;
    int state = 0;
    bool incoming = false;
    // Each job's attributes run until the next group separator.
    auto flush = [&] {
        if (job.id) {
            job.status = JobStatusOf(state, incoming);
            jobs.push_back(job);
        }
        job = Job{};
        state = 0;
        incoming = false;
    };
    for (ipp_attribute_t* a = ok ? ippFirstAttribute(response) : nullptr; a; a = ippNextAttribute(response)) {
        const char* name = ippGetName(a);
        if (!name) {
            flush();
            continue;
        }
        const std::string n = name;
        if (n == "job-id")
            job.id = static_cast<DWORD>(ippGetInteger(a, 0));
        else if (n == "job-name")
            job.document = plat::fromUtf8(ippGetString(a, 0, nullptr) ? ippGetString(a, 0, nullptr) : "");
        else if (n == "job-state")
            state = ippGetInteger(a, 0);
        else if (n == "job-state-reasons")
            incoming = hasIncoming(a);
    }
    flush();
    ippDelete(response);
    return ok;
}

// The first queue with the port: its URI's host, numeric or a name, and the community.
bool Spooler::GetTcpPort(const std::wstring& port, const std::wstring& server, TcpPort& config)
{
    std::vector<Printer> printers;
    if (port.empty() || !EnumPrinters(printers, server))
        return false;
    for (const Printer& p : printers) {
        std::string scheme, host, resource;
        if (p.portName != port || !separate(p.deviceUri, scheme, host, resource) || !isTcpScheme(scheme))
            continue;
        const bool numeric = plat::ResolvedAddress::fromNumeric(host).family != AF_UNSPEC;
        config.ipAddress = numeric ? plat::fromUtf8(host) : std::wstring();
        config.hostName = numeric ? std::wstring() : plat::fromUtf8(host);
        // A print server's own snmp.conf cannot be read from here.
        config.community = server.empty() ? SnmpCommunity() : L"public";
        return true;
    }
    return false;
}

// "USB%03d", "IP_<host>", "WSD-<uuid>" or the URI.
std::wstring Spooler::PortNameOf(const std::wstring& deviceUri)
{
    std::string scheme, host, resource;
    if (!separate(deviceUri, scheme, host, resource))
        return deviceUri;
    if (scheme == "usb") {
        const std::string serial = queryField(resource, "serial");
        if (serial.empty())
            return {};
        for (const plat::UsbPrinterPort& port : plat::listUsbPrinterPorts())
            if (port.serial == serial)
                return port.portName;
        return plat::usbPortNameForSerial(serial);
    }
    if (isTcpScheme(scheme) && !host.empty())
        return L"IP_" + plat::fromUtf8(host);
    if (scheme == "wsd" && !host.empty())
        return L"WSD-" + plat::fromUtf8(host);
    return deviceUri;
}

// The monitor of the URI's port kind.
std::wstring Spooler::MonitorOf(const std::wstring& deviceUri)
{
    std::string scheme, host, resource;
    if (!separate(deviceUri, scheme, host, resource))
        return kLocalMonitor;
    if (scheme == "usb")
        return kUsbMonitor;
    if (isTcpScheme(scheme))
        return kTcpMonitor;
    if (scheme == "wsd")
        return kWsdMonitor;
    return kLocalMonitor;
}

// The first "Community" line of snmp.conf.
std::wstring Spooler::SnmpCommunity()
{
    const char* root = std::getenv("CUPS_SERVERROOT");
    std::ifstream in(std::string(root && *root ? root : "/etc/cups") + "/snmp.conf");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        const std::size_t end = line.find_first_of(" \t", start);
        if (end == std::string::npos || plat::toLowerAscii(line.substr(start, end - start)) != "community")
            continue;
        const std::size_t v = line.find_first_not_of(" \t", end);
        if (v == std::string::npos)
            continue;
        std::string value = line.substr(v, line.find_first_of(" \t\r", v) - v);
        if (!value.empty() && value.size() <= 129)
            return plat::fromUtf8(value);
    }
    return L"public";
}

// Incoming jobs are spooling, held ones paused, stopped ones blocked; finished ones are printed or
// deleted.
DWORD Spooler::JobStatusOf(int ippJobState, bool incoming)
{
    // A job whose document is still coming is held by the scheduler until it is whole.
    if (incoming && ippJobState <= IPP_JSTATE_PROCESSING)
        return kJobSpooling;
    const DWORD status = 0;
    switch (ippJobState) {
    case IPP_JSTATE_HELD:
        return status | kJobPaused;
    case IPP_JSTATE_PROCESSING:
        return status | kJobPrinting;
    case IPP_JSTATE_STOPPED:
        return status | kJobBlocked;
    case IPP_JSTATE_CANCELED:
    case IPP_JSTATE_ABORTED:
        return kJobDeleted;
    case IPP_JSTATE_COMPLETED:
        return kJobPrinted;
    default:
        return status;
    }
}
