// The sheet host program.
#include "FaxSheetHost.h"

#include "CPropSheetHost.h"

#include "faxdriverui/PropertySheets.h"
#include "faxdriverui/UserDevMode.h"

#include <faxcommon/PrinterInfo.h>

#include "controls/QVRMessageBox.h"

#include <plat/library.h>
#include <plat/secret.h>
#include <plat/text.h>

#include <cstdio>
#include <cstring>

namespace faxsheethost {
namespace {

constexpr wchar_t kFaxDriver[] = L"CALDER PC Fax";
constexpr wchar_t kCaption[] = L"CALDER PC Fax";
constexpr wchar_t kDriverLibrary[] = L"FaxDriverUI.so";
constexpr unsigned kErrorBox = 0x10; // OK, the stop icon

// Tells the user of an error and answers the program's failure.
int fail(const std::wstring& text)
{
    std::fprintf(stderr, "FaxSheetHost: %s\n", plat::toUtf8(text).c_str());
    QVRMessageBox box(nullptr, kCaption, text, kErrorBox, L"");
    box.DoModal();
    return 2;
}

bool isFaxDriver(const wchar_t* driver)
{
    return driver && plat::toLower(std::wstring_view(driver)) == plat::toLower(std::wstring_view(kFaxDriver));
}

// The first queue of the scheduler whose driver is the fax driver; empty when there is none.
std::wstring firstFaxQueue()
{
    std::wstring found;
    for (faxutil::PRINTER_INFO_2W* info : faxutil::EnumPrintersInfo2()) {
        if (found.empty() && info && info->pPrinterName && isFaxDriver(info->pDriverName))
            found = info->pPrinterName;
        faxutil::FreePrinterInfo(info);
    }
    return found;
}

// The printing preferences over the user's own device mode, kept when OK or Apply took them.
int showDocumentSheet(faxdrv::PFN_DrvPropertySheets entry, faxutil::HPRINTER printer, const std::wstring& name)
{
    faxdrv::FaxDevMode in = faxdrv::CurrentDevMode(name);
    faxdrv::FaxDevMode out = in;
    faxdrv::DOCUMENTPROPERTYHEADER header{sizeof(faxdrv::DOCUMENTPROPERTYHEADER),
                                          0,
                                          printer,
                                          name.c_str(),
                                          &in.dm,
                                          &out.dm,
                                          0,
                                          faxdrv::DM_IN_BUFFER | faxdrv::DM_OUT_BUFFER};
    int code = 0;
    {
        CPropSheetHost host(entry, reinterpret_cast<std::intptr_t>(&header));
        const int result = host.DoModal();
        if (result < 0)
            code = fail(L"The printing preferences of \"" + name + L"\" cannot be shown.");
        else if ((result == faxdrv::CPSUI_OK || std::memcmp(&in, &out, sizeof in) != 0) &&
                 FAILED(faxdrv::SaveUserDevMode(name, out)))
            code = fail(L"The printing preferences of \"" + name + L"\" cannot be saved.");
    }
    plat::wipeSecret(&in, sizeof in);
    plat::wipeSecret(&out, sizeof out);
    return code;
}

// The printer sheet.
int showPrinterSheet(faxdrv::PFN_DrvPropertySheets entry, faxutil::HPRINTER printer, const std::wstring& name)
{
    faxdrv::DEVICEPROPERTYHEADER header{sizeof(faxdrv::DEVICEPROPERTYHEADER), 0, printer, name.c_str()};
    CPropSheetHost host(entry, reinterpret_cast<std::intptr_t>(&header));
    if (host.DoModal() < 0)
        return fail(L"The properties of \"" + name + L"\" cannot be shown.");
    return 0;
}

} // namespace

int Run(const std::vector<std::wstring>& args)
{
    bool printerSheet = false;
    std::wstring name;
    for (const std::wstring& a : args) {
        if (a == L"--printer-properties")
            printerSheet = true;
        else if (!a.empty() && a[0] == L'-')
            return fail(L"Unknown option \"" + a + L"\". Usage: FaxSheetHost [--printer-properties] [<fax printer>]");
        else if (name.empty())
            name = a;
        else
            return fail(L"Name one fax printer. Usage: FaxSheetHost [--printer-properties] [<fax printer>]");
    }
    if (name.empty())
        name = firstFaxQueue();
    if (name.empty())
        return fail(L"No fax printer is installed.");
    faxutil::HPRINTER printer = nullptr;
    if (FAILED(faxutil::OpenPrinterHandle(name, faxutil::PRINTER_ACCESS_USE, &printer)))
        return fail(L"There is no printer \"" + name + L"\".");
    faxutil::PRINTER_INFO_2W* info = nullptr;
    const bool fax = SUCCEEDED(faxutil::GetPrinterInfoLevel2(&info, printer)) && info && isFaxDriver(info->pDriverName);
    faxutil::FreePrinterInfo(info);
    int code = 0;
    if (!fax) {
        code = fail(L"\"" + name + L"\" is not a fax printer.");
    } else {
        // Kept mapped: what the library keeps for the process (its cipher of the account) stays.
        plat::SharedLibrary::Options mapped;
        mapped.keepMapped = true;
        plat::SharedLibrary driver(plat::locateLibrary(kDriverLibrary), mapped);
        const auto entry = driver.function<faxdrv::PFN_DrvPropertySheets>(
            printerSheet ? "DrvDevicePropertySheets" : "DrvDocumentPropertySheets");
        if (!entry)
            code = fail(L"The fax printer's driver library " + std::wstring(kDriverLibrary) +
                        L" does not load: " + plat::fromUtf8(driver.error()));
        else
            code = printerSheet ? showPrinterSheet(entry, printer, name) : showDocumentSheet(entry, printer, name);
    }
    faxutil::ClosePrinterHandle(printer);
    return code;
}

} // namespace faxsheethost
