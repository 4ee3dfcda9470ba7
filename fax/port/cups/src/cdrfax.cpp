// The fax queue's backend: hands a job to the fax port service faxportd (its id, user, title,
// printer, originating host and options, and its data as a descriptor) and ends as the port ended
// it: handed on (OK) or held with the reason. Without arguments it lists the fax ports.
// Device URI: cdrfax:/<port>. Usage: cdrfax job user title copies options [file]
#include <faxspool/SpoolProtocol.h>

#include <plat/hex.h>
#include <plat/text.h>

#include <cups/backend.h>
#include <cups/cups.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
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

// The host the job came from, as the scheduler recorded it; empty when it cannot be asked.
std::string originatingHost(int jobId)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d",
                     jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "job-originating-host-name");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    std::string host;
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-originating-host-name", IPP_TAG_NAME))
        host = ippGetString(a, 0, nullptr) ? ippGetString(a, 0, nullptr) : "";
    ippDelete(response);
    return host;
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
    if (e != ERROR_SUCCESS)
        return held("The fax port service ended during the job (error " + std::to_string(e) + ").");
    if (outcome != kJobSent)
        return held(why.empty() ? "The fax was not handed to the fax server." : why);
    std::fprintf(stderr, "INFO: The fax was handed to the fax server.\n");
    return CUPS_BACKEND_OK;
}
