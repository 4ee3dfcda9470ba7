// The fax queue's backend: hands a job to the fax port service faxportd (its id, user, title,
// printer, originating host and options, and its data as a descriptor) and ends as the port ended
// it: sent (OK) or held with the reason, held while the fax's outcome is awaited (faxportd releases
// it then), or printed again when faxportd ended during the job.
// A job whose user the scheduler did not verify is held: its fax would be sent and kept as the
// user's it names, a name anyone may give. Without arguments it lists the fax ports.
// Device URI: cdrfax:/<port>. Usage: cdrfax job user title copies options [file]
#include <faxspool/SpoolProtocol.h>

#include <plat/hex.h>
#include <plat/system.h>
#include <plat/text.h>

#include <cups/backend.h>
#include <cups/cups.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

using namespace faxspool;

// Every wait for a job's end: the hand-off and a send the port starts itself take minutes.
constexpr std::uint64_t kJobMs = 3600ull * 1000;
// How long a job waits for faxportd to be there (a restart, whose stop lets the jobs under way
// finish for up to 300 s) before it is held, and its steps.
constexpr std::uint64_t kPortServiceWaitMs = 360000;
constexpr unsigned kPortServiceStepMs = 1000;

// The fax ports, one device line each.
int listPorts()
{
    std::string reply;
    if (SpoolCall(SpoolWriter().u32(kSpoolEnumPorts).data(), reply, -1, 10000) != ERROR_SUCCESS)
        return CUPS_BACKEND_OK;
    SpoolReader r(reply);
    const std::uint32_t count = r.u32();
    for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
        const std::string name = plat::toUtf8(r.text());
        if (!r.ok() || name.find_first_of("\"\n") != std::string::npos)
            continue;
        std::printf(
            "network cdrfax:/%s \"CALDER PC Fax\" \"CALDER PC Fax (%s)\" \"MFG:CALDER;MDL:PC Fax;\" \"\"\n",
            plat::percentEncode(name, "-._~").c_str(), name.c_str());
    }
    return CUPS_BACKEND_OK;
}

// The port a device URI names.
std::string portOf(const char* uri)
{
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    if (!uri || httpSeparateURI(HTTP_URI_CODING_ALL, uri, scheme, sizeof scheme, user, sizeof user, host,
                                sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
        return {};
    std::string name = resource;
    while (!name.empty() && name.front() == '/')
        name.erase(0, 1);
    return std::string(host) + name;
}

// The scheduler's own certificate (certs/0 in its state folder, readable by root, as this backend
// runs), with which a request is let see the job's private values; empty when there is none.
std::string schedulerCertificate()
{
    const char* state = std::getenv("CUPS_STATEDIR");
    if (!state || !*state)
        return {};
    char cert[65] = {};
    FILE* f = std::fopen((std::string(state) + "/certs/0").c_str(), "re");
    if (!f)
        return {};
    const std::size_t n = std::fread(cert, 1, sizeof cert - 1, f);
    std::fclose(f);
    std::string text(cert, n);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return !text.empty() && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos ? text
                                                                                                 : std::string();
}

// The scheduler's answer to a request shown with its certificate (plain when there is none to
// show); takes the request.
ipp_t* askScheduler(ipp_t* request)
{
    const std::string cert = schedulerCertificate();
    if (cert.empty())
        return cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    http_t* http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    ipp_t* response = nullptr;
    if (http) {
        httpSetTimeout(http, 30.0, nullptr, nullptr);
        httpClearFields(http);
        httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
        httpSetField(http, HTTP_FIELD_AUTHORIZATION, ("Local " + cert).c_str());
        httpSetLength(http, ippLength(request));
        http_status_t status = HTTP_STATUS_ERROR;
        if (httpPost(http, "/") == 0 && ippWrite(http, request) == IPP_STATE_DATA)
            while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
            }
        if (status == HTTP_STATUS_OK) {
            response = ippNew();
            ipp_state_t state;
            while ((state = ippRead(http, response)) != IPP_STATE_DATA && state != IPP_STATE_ERROR) {
            }
            if (state != IPP_STATE_DATA) {
                ippDelete(response);
                response = nullptr;
            }
        }
        httpClose(http);
    }
    ippDelete(request);
    return response;
}

bool isLoopback(const std::string& host)
{
    in_addr v4{};
    in6_addr v6{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// The computer the job came from, as the scheduler recorded it; a job printed on this computer
// (the scheduler names it localhost) names this computer. Empty when it cannot be asked.
std::string originatingHost(int jobId)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d",
                     jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "job-originating-host-name");
    // The host is among the job's private values, which the scheduler shows only to the job's owner
    // and to its system users.
    ipp_t* response = askScheduler(request);
    std::string host;
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-originating-host-name", IPP_TAG_NAME))
        host = ippGetString(a, 0, nullptr) ? ippGetString(a, 0, nullptr) : "";
    ippDelete(response);
    if (plat::equalsNoCaseAscii(host, "localhost") || isLoopback(host)) {
        if (std::string name = plat::computerName(); !name.empty())
            host = name;
    }
    return host;
}

// Whether the scheduler verified the job's user: it authenticated the user who printed (local
// peer credentials on its socket: their uid; a password or its own certificate: their name) and
// that user is the job's. A job printed without authentication carries only the name its sender
// chose.
bool verifiedUser(const char* user)
{
    if (!user || !*user)
        return false;
    if (const char* uid = std::getenv("AUTH_UID"); uid && *uid) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(uid, &end, 10);
        if (*end != '\0')
            return false;
        const passwd* pw = ::getpwuid(static_cast<uid_t>(id));
        return pw && std::strcmp(pw->pw_name, user) == 0;
    }
    const char* name = std::getenv("AUTH_USERNAME");
    return name && std::strcmp(name, user) == 0;
}

int held(const std::string& why)
{
    std::fprintf(stderr, "ERROR: %s\n", why.c_str());
    return CUPS_BACKEND_HOLD;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 1)
        return listPorts();
    if (argc < 6 || argc > 7) {
        std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
        return CUPS_BACKEND_FAILED;
    }
    const char* uri = std::getenv("DEVICE_URI");
    const std::string port = portOf(uri ? uri : argv[0]);
    const char* printer = std::getenv("PRINTER");
    if (port.empty() || !printer)
        return held("The fax queue names no fax port.");
    if (!verifiedUser(argv[2]))
        return held("The scheduler did not verify who printed this fax job (its user \"" + std::string(argv[2]) +
                    "\" is only a name the job gives): a fax is sent only as its verified user's. The fax "
                    "queue's policy calder-pcfax (install-fax sets it) has the scheduler verify each user.");
    int fd = 0;
    if (argc == 7 && (fd = ::open(argv[6], O_RDONLY | O_CLOEXEC)) < 0)
        return held("The fax job's file cannot be read.");
    const int jobId = std::atoi(argv[1]);
    const std::string request = SpoolWriter()
                                    .u32(kSpoolSubmitJob)
                                    .text(plat::fromUtf8(port))
                                    .text(plat::fromUtf8(printer))
                                    .u32(static_cast<std::uint32_t>(jobId))
                                    .text(plat::fromUtf8(argv[2]))
                                    .text(plat::fromUtf8(argv[3]))
                                    .text(plat::fromUtf8(originatingHost(jobId)))
                                    .text(plat::fromUtf8(argv[5]))
                                    .data();
    std::fprintf(stderr, "STATE: +connecting-to-device\n");
    // faxportd not there yet, or ending (it took nothing of the job): the next one is waited for.
    std::string reply;
    DWORD e = ERROR_SUCCESS;
    std::uint32_t outcome = kJobRetry;
    std::string why;
    for (std::uint64_t waited = 0;; waited += kPortServiceStepMs) {
        e = SpoolCall(request, reply, fd, kJobMs);
        SpoolReader r(reply);
        outcome = r.u32();
        why = plat::toUtf8(r.text());
        const bool absent = e == ERROR_FILE_NOT_FOUND || e == ERROR_PIPE_BUSY;
        if (e == ERROR_SUCCESS && !r.ok())
            return held("The fax port service gave no answer.");
        if (!(absent || (e == ERROR_SUCCESS && outcome == kJobRetry)) || waited >= kPortServiceWaitMs)
            break;
        if (waited == 0)
            std::fprintf(stderr, "INFO: Waiting for the fax port service.\n");
        ::usleep(kPortServiceStepMs * 1000);
    }
    std::fprintf(stderr, "STATE: -connecting-to-device\n");
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PIPE_BUSY || (e == ERROR_SUCCESS && outcome == kJobRetry))
        return held("The fax port service is not running (error " + std::to_string(e) + ").");
    // faxportd ended while it had the job (killed, or its stop cut the job's wait short): the
    // scheduler prints the job again at once, and the next faxportd's port, which finds what the
    // fax server has of it, ends it as the fax server's journal tells, or hands it on anew.
    if (e != ERROR_SUCCESS) {
        std::fprintf(stderr, "INFO: The fax port service ended during the job (error %u); it is printed again.\n",
                     static_cast<unsigned>(e));
        return CUPS_BACKEND_RETRY_CURRENT;
    }
    if (outcome == kJobCancelled) {
        std::fprintf(stderr, "INFO: %s\n", why.c_str());
        return CUPS_BACKEND_CANCEL;
    }
    // The queue goes on while the fax's outcome is awaited: the port releases the job once it is
    // known, and its next print ends it so.
    if (outcome == kJobAwaited) {
        std::fprintf(stderr, "WARNING: %s\n", why.c_str());
        return CUPS_BACKEND_HOLD;
    }
    if (outcome != kJobSent)
        return held(why.empty() ? "The fax was not handed to the fax server." : why);
    std::fprintf(stderr, "INFO: The fax was handed to the fax server.\n");
    return CUPS_BACKEND_OK;
}
