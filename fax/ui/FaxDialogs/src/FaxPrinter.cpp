// The fax printer's data for the dialogs.
#include "FaxPrinter.h"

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
    if (!reader)
        return HRESULT_FROM_WIN32(ERROR_INVALID_PRINTER_NAME);
    const HRESULT hr = reader(printer, out);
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
    return plat::moduleDir(&anchor).wstring();
}
