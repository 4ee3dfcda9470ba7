// TavHelper /f SCAN2PC|FAX2PC /p <address> /t NETWORK|USB /w <milliseconds>: the device's scan-to-PC
// or fax-to-PC task in the device-task server is polled at that interval from now on, through the
// configuration server's edit of the task. Exit code 0 when the configuration server took the
// request, 1 for arguments it cannot take, 2 when the configuration server cannot be reached.
#include "PCScanConfig/IFaxConfig_CALDER.h"
#include "PCScanConfig/IWexConfig_CALDER.h"

#include <plat/com.h>
#include <plat/text.h>
#include <plat/trace.h>
#include <tavbus/TavProxies.h>

#include <QCoreApplication>

#include <cstdlib>
#include <map>
#include <string>

namespace {

// The switches and their values; empty when a switch has no value or one is not known.
std::map<std::string, std::string> switchesOf(int argc, char** argv)
{
    std::map<std::string, std::string> out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name != "/f" && name != "/p" && name != "/t" && name != "/w")
            return {};
        out[name] = argv[i + 1];
    }
    return out;
}

// A whole number of milliseconds from 100 to a day.
bool intervalOf(const std::string& text, int& ms)
{
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    ms = std::atoi(text.c_str());
    return ms >= 100 && ms <= 24 * 60 * 60 * 1000;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::map<std::string, std::string> args = switchesOf(argc, argv);
    int interval = 0;
    const auto value = [&](const char* name) {
        auto it = args.find(name);
        return it == args.end() ? std::string() : it->second;
    };
    const std::string kind = value("/f"), address = value("/p"), link = value("/t");
    if ((kind != "SCAN2PC" && kind != "FAX2PC") || address.empty() || (link != "NETWORK" && link != "USB") ||
        !intervalOf(value("/w"), interval)) {
        plat::trace("[TavHelper] arguments not taken");
        return 1;
    }
    RegisterTavProxies();
    const INTERFACE_TYPE type = link == "USB" ? INTERFACE_USB : INTERFACE_NW;
    const BSTR device(plat::fromUtf8(address));
    HRESULT hr = E_FAIL;
    if (kind == "SCAN2PC") {
        plat::com::ComPtr<IWexConfig_CALDER> wex;
        if (SUCCEEDED(CoCreateInstance(CLSID_WexConfig, nullptr, CLSCTX_ALL, wex)) && wex)
            hr = wex->ChangePollingIntervalScan2PC(device, type, interval);
    } else {
        plat::com::ComPtr<IFaxConfig_CALDER> fax;
        if (SUCCEEDED(CoCreateInstance(CLSID_QVRFaxConfig, nullptr, CLSCTX_ALL, fax)) && fax)
            hr = fax->ChangePollingIntervalFax2PC(device, type, interval);
    }
    plat::tracef("[TavHelper] %s %s every %d ms: %x", kind.c_str(), address.c_str(), interval,
                 static_cast<unsigned>(hr));
    return SUCCEEDED(hr) ? 0 : 2;
}
