// The recording package as a library the fax server program loads by its registration, for tests
// that run the program itself. Its script comes from the environment: FAXRELAY_RECORDING_DATA (the
// records' folder, which starts with one fax of root's), FAXRELAY_RECORDING_LOG (a file each call
// is appended to) and FAXRELAY_RECORDING_HOLD (sends end only when cancelled).
#include "RecordingPackage.h"

#include <cstdlib>

namespace {

struct Module {
    Module()
    {
        const char* data = std::getenv("FAXRELAY_RECORDING_DATA");
        faxrelaytest::resetScript(data ? data : "/nonexistent/FaxData");
        faxrelaytest::addFax(L"", L"root");
        faxrelaytest::PackageScript& s = faxrelaytest::script();
        if (const char* log = std::getenv("FAXRELAY_RECORDING_LOG"))
            s.callLog = log;
        s.holdSend = std::getenv("FAXRELAY_RECORDING_HOLD") != nullptr;
    }
    faxrelaytest::Registration registration;
} g_module;

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** object)
{
    return plat::com::getClassObject(clsid, riid, object);
}
