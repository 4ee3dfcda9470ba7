// The fax user classes the main application creates: the fax user (its fax printers and their
// port connection) and the fax user UI, whose presence says the PC-fax components are installed.
#pragma once

#include "plat/com.h"
#include "plat/com_enum.h"

struct IFaxAgent : IUnknown {
    static constexpr IID iid = plat::com::guid("{9E5CD974-89DE-4D80-A7C3-4F868AFACFB9}");
    // The names of the fax printers installed on the computer.
    virtual HRESULT EnumFaxPrinterDrivers(IEnumString** names) = 0;

protected:
    ~IFaxAgent() = default;
};

struct IPortConfig : IUnknown {
    static constexpr IID iid = plat::com::guid("{E5E77562-60FE-4DA0-A86E-F6F04ACB784F}");
    // Points the fax printer's port at a network address (network 1) or at USB (0, empty address).
    virtual HRESULT SetConnection(const wchar_t* printerName, int network, const wchar_t* address) = 0;

protected:
    ~IPortConfig() = default;
};

struct IFaxAgentUI : IUnknown {
    static constexpr IID iid = plat::com::guid("{943F7559-D7D7-49E4-ADD2-8C1ED9B5351E}");

protected:
    ~IFaxAgentUI() = default;
};

constexpr CLSID CLSID_FaxAgent = plat::com::guid("{9BE107FD-619A-44E2-8FD2-03B5FCCEA7FE}");
constexpr CLSID CLSID_FaxAgentUI = plat::com::guid("{7058C8BD-1DF2-46C6-A2B7-42FBBC9751EE}");
