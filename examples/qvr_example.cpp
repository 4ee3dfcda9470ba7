// Reads a device's configuration document over HTTP and prints its model name and a few values.
// The suite's own HTTP client will take the place of the direct libcurl call.
#include "plat/clock.h"

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Appends a received piece of the body.
size_t collect(char* data, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// GET of http://<host><path>; false with a message on stderr when it fails.
bool httpGet(const std::string& host, const char* path, std::string& body)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    std::string url = "http://" + host + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "QVR");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK || status != 200) {
        std::fprintf(stderr, "qvr-example: GET %s failed: %s (status %ld)\n", url.c_str(),
                     rc != CURLE_OK ? curl_easy_strerror(rc) : "not 200", status);
        return false;
    }
    return true;
}

// The text of the first node an XPath expression selects, or "".
std::string first(xmlDocPtr doc, const char* xpath)
{
    std::string out;
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    xmlXPathObjectPtr res =
        ctx ? xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath), ctx) : nullptr;
    if (res && res->nodesetval && res->nodesetval->nodeNr > 0) {
        xmlChar* v = xmlNodeGetContent(res->nodesetval->nodeTab[0]);
        out = v ? reinterpret_cast<const char*>(v) : "";
        xmlFree(v);
    }
    xmlXPathFreeObject(res);
    xmlXPathFreeContext(ctx);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "--device") != 0) {
        std::printf("qvr-example: monotonic clock at %llu ms\n",
                    static_cast<unsigned long long>(plat::tickMs()));
        std::printf("usage: qvr-example --device <address>\n");
        return argc == 1 ? 0 : 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::string body;
    bool ok = httpGet(argv[2], "/QVR/QVR.XML", body);
    curl_global_cleanup();
    if (!ok)
        return 1;
    xmlDocPtr doc =
        xmlReadMemory(body.data(), static_cast<int>(body.size()), "QVR.XML", nullptr, XML_PARSE_NONET);
    if (!doc) {
        std::fprintf(stderr, "qvr-example: the configuration document is not well-formed XML\n");
        return 1;
    }
    std::printf("Model: %s\n", first(doc, "//QVRInfo/About/@MDL").c_str());
    std::printf("Firmware: %s\n", first(doc, "//QVRInfo/About/@OSVERSION").c_str());
    std::printf("Sleep timer: %s\n", first(doc, "//QVRInfo/MachineSetup/SleepTimer/@CURRENT").c_str());
    std::printf("Host name: %s\n", first(doc, "//QVRInfo/Network/HostName/@CURRENT").c_str());
    xmlFreeDoc(doc);
    return 0;
}
