// What the alert settings browser test needs beside the main program, in the test's home: the
// alert configuration library registered for the user and the timer monitor for the machine, an
// alert history seeded for one device, and a private system and session bus on which the
// device-task server's stand-in starts. Prints the two bus addresses and "ready", then stays until
// its standard input closes (at most five minutes).
//   alertsettings_browser_env <device address> <model>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "TavBusFixture.h"
#include "plat/com.h"
#include "plat/library.h"
#include "plat/text.h"

// Logs one alert of the device.
static bool logAlert(const wchar_t* ipOrPort, const wchar_t* model, ERRORTYPE type, const wchar_t* message)
{
    plat::com::ComPtr<IAlertHistoryLog_CALDER> history;
    if (FAILED(::CoCreateInstance(CLSID_QVRAlertSetting_CALDER, nullptr, CLSCTX_INPROC_SERVER, history)))
        return false;
    AlertHistoryLOG_ entry;
    entry.ALERTTYPE = ALERT_DEVICE;
    entry.ERRORTYPE = type;
    entry.strMessage = message;
    entry.modelName = model;
    entry.ipOrPort = ipOrPort;
    return SUCCEEDED(history->LogAlert(&entry));
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <device address> <model>\n", argv[0]);
        return 2;
    }
    static plat::SharedLibrary tickwell(QVR_TICKWELL_LIBRARY);
    if (!tickwell.loaded() || tickwell.function<HRESULT (*)()>("DllRegisterServer")() != S_OK ||
        plat::com::registerInprocServer(CLSID_QVRAlertSetting_CALDER, QVR_ALERTCONFIG_LIBRARY, true,
                                        L"Free") != S_OK) {
        std::fprintf(stderr, "the libraries could not be registered\n");
        return 1;
    }
    const std::wstring ip = plat::fromUtf8(argv[1]);
    const std::wstring model = plat::fromUtf8(argv[2]);
    if (!logAlert(ip.c_str(), model.c_str(), ALERT_ERROR, L"Paper Jam") ||
        !logAlert(ip.c_str(), model.c_str(), ALERT_WARNING, L"Toner Low")) {
        std::fprintf(stderr, "the history could not be seeded\n");
        return 1;
    }
    tavtest::TavBusFixture bus;
    if (!bus.started()) {
        std::fprintf(stderr, "no private bus: %s\n", bus.error().c_str());
        return 1;
    }
    std::printf("system %s\nsession %s\nready\n", std::getenv("DBUS_SYSTEM_BUS_ADDRESS"),
                std::getenv("DBUS_SESSION_BUS_ADDRESS"));
    std::fflush(stdout);
    pollfd in{0, POLLIN, 0};
    ::poll(&in, 1, 300000);
    return 0;
}
