// Stand-in for the fax user library: serves the fax user and fax user UI classes through
// DllGetClassObject. The fax printers are the ";"-separated names of QVR_FAXAGENT_PRINTERS; each
// SetConnection call is appended to the file QVR_FAXAGENT_LOG as "printer|network|address".
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "faxagent/IFaxAgent.h"
#include "plat/text.h"

namespace {

// The fax user: its printers and their port.
class FaxAgent : public plat::com::ComObject<IFaxAgent, IPortConfig> {
public:
    // The printers named by the environment.
    HRESULT EnumFaxPrinterDrivers(IEnumString** names) override
    {
        if (names == nullptr)
            return E_POINTER;
        std::vector<std::wstring> list;
        const char* env = std::getenv("QVR_FAXAGENT_PRINTERS");
        std::wstring all = plat::fromUtf8(env ? env : "");
        for (std::size_t pos = 0; pos < all.size();) {
            std::size_t end = std::min(all.find(L';', pos), all.size());
            if (end > pos)
                list.push_back(all.substr(pos, end - pos));
            pos = end + 1;
        }
        return plat::com::createStringEnumerator(std::move(list), names);
    }
    // Records the call.
    HRESULT SetConnection(const wchar_t* printerName, int network, const wchar_t* address) override
    {
        if (const char* log = std::getenv("QVR_FAXAGENT_LOG")) {
            std::ofstream out(log, std::ios::app);
            out << plat::toUtf8(printerName ? printerName : L"") << '|' << network << '|'
                << plat::toUtf8(address ? address : L"") << '\n';
        }
        return S_OK;
    }
};

// The fax user UI: only its presence matters.
class FaxAgentUI : public plat::com::ComObject<IFaxAgentUI> {};

} // namespace

// The class factory of either class.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    plat::com::CreateFunction create;
    if (clsid == CLSID_FaxAgent)
        create = &plat::com::createObject<FaxAgent>;
    else if (clsid == CLSID_FaxAgentUI)
        create = &plat::com::createObject<FaxAgentUI>;
    else
        return CLASS_E_CLASSNOTAVAILABLE;
    return plat::com::makeObject<plat::com::ClassFactory>(create)->QueryInterface(riid, object);
}
