// The port monitor's setup dialog export for the send options' tests: the user "chose" the device
// at 127.0.0.1 ("Calder FX-9" in "Lab 3") with the community "office"; the port and the address it
// was shown are kept for the test to read.
#include <plat/types.h>
#include <plat/variant.h>

#include <cwchar>
#include <string>

namespace {
std::wstring shownPort, shownAddress;
std::wstring chosenAddress = L"127.0.0.1";
}

// The address the next dialogs choose (127.0.0.1 at first).
extern "C" __attribute__((visibility("default"))) void PortMonitorDoubleChoose(const wchar_t* address)
{
    chosenAddress = address;
}

extern "C" __attribute__((visibility("default"))) HRESULT ShowConfigurePortDlgEx3(void*, const wchar_t* port,
                                                                                 wchar_t* address, wchar_t* community,
                                                                                 BOOL* changed, BSTR* description,
                                                                                 BSTR* location, BSTR* deviceId)
{
    shownPort = port ? port : L"";
    shownAddress = address ? address : L"";
    std::wcsncpy(address, chosenAddress.c_str(), 259);
    std::wcscpy(community, L"office");
    *changed = 1;
    *description = BSTR(L"Calder FX-9");
    *location = BSTR(L"Lab 3");
    *deviceId = BSTR(L"MFG:Calder;MDL:FX-9;");
    return S_OK;
}

// What the dialog was shown: "port|address".
extern "C" __attribute__((visibility("default"))) const wchar_t* PortMonitorDoubleShown()
{
    static std::wstring both;
    both = shownPort + L"|" + shownAddress;
    return both.c_str();
}
