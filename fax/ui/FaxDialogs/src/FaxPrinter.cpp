// The fax printer's data for the dialogs.
#include "FaxPrinter.h"
#include "plat/path.h"

#include <faxcommon/PrinterInfo.h>

#include <plat/folders.h>

#include <mutex>

namespace {

using Reader = std::function<HRESULT(const std::wstring&, FaxPrinterInfo&)>;

std::mutex& ReaderLock()
{
    static std::mutex m;
    return m;
}

Reader& TestReader()
{
    static Reader r;
    return r;
}

} // namespace

HRESULT QueryFaxPrinter(const std::wstring& printer, FaxPrinterInfo& out)
{
    out = FaxPrinterInfo{};
    Reader reader;
    {
        std::lock_guard<std::mutex> l(ReaderLock());
        reader = TestReader();
    }
    HRESULT hr = S_OK;
    if (reader) {
        hr = reader(printer, out);
    } else {
        faxutil::PRINTER_INFO_2W* info = nullptr;
        hr = faxutil::QueryPrinterInfo2(&info, printer, faxutil::PRINTER_ACCESS_USE);
        if (SUCCEEDED(hr) && info) {
            out.hasServer = info->pServerName != nullptr;
            out.serverName = info->pServerName ? info->pServerName : L"";
            out.portName = info->pPortName ? info->pPortName : L"";
            out.attributes = info->Attributes;
        }
        faxutil::FreePrinterInfo(info);
    }
    if (FAILED(hr))
        out = FaxPrinterInfo{};
    else
        out.loaded = true;
    return hr;
}

void SetFaxPrinterReader(Reader reader)
{
    std::lock_guard<std::mutex> l(ReaderLock());
    TestReader() = std::move(reader);
}

std::wstring FaxDialogsFolder()
{
    static const int anchor = 0;
    return plat::toWide(plat::moduleDir(&anchor));
}
