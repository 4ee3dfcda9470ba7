// Chooses the USB backend from the environment.
#include "plat/usb.h"

#include <cstdlib>
#include <cstring>

namespace plat {

// A readable name of a status.
const char* usbStatusText(UsbStatus status)
{
    switch (status) {
    case UsbStatus::Ok:
        return "ok";
    case UsbStatus::NoDevice:
        return "no device";
    case UsbStatus::NotOpen:
        return "not open";
    case UsbStatus::Timeout:
        return "time-out";
    case UsbStatus::Failed:
        return "failed";
    case UsbStatus::BadInput:
        return "bad input";
    case UsbStatus::Busy:
        return "in use";
    }
    return "unknown";
}

// The backend QVR_USB_BACKEND names: "loopback:<socket path>", or the real device otherwise.
std::unique_ptr<UsbDevice> makeUsbDevice()
{
    const char* backend = std::getenv("QVR_USB_BACKEND");
    constexpr const char kLoopback[] = "loopback:";
    if (backend && std::strncmp(backend, kLoopback, sizeof kLoopback - 1) == 0)
        return makeLoopbackUsbDevice(backend + sizeof kLoopback - 1);
    return makeLibusbDevice();
}

} // namespace plat
