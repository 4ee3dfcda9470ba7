// The PC-fax launcher's one request.
#include "Launchpad.h"

#include "CCommandLineInfoParser.h"

#include <controls/QVRMessageBox.h>
#include <faxagentui/IFaxAgentUI.h>
#include <platbus/window.h>

#include <plat/com.h>
#include <plat/trace.h>

#include <algorithm>

namespace faxlaunchpad {

namespace {

void trace(const std::wstring& text)
{
    plat::trace(L"FaxLaunchpad::" + text);
}

constexpr wchar_t kCaption[] = L"CALDER PC Fax";
constexpr wchar_t kNoFaxUi[] = L"The PC fax's send dialog cannot be opened: its library FaxAgentUI.so is not "
                               L"installed or its classes are not registered. Install the PC fax again.";
constexpr unsigned kErrorBox = 0x10; // OK, the stop icon

// Tells the user that the fax user UI is missing.
void tellNoFaxUi(HRESULT hr)
{
    trace(L"FaxAgentUI not available, HRESULT:" + std::to_wstring(hr));
    QVRMessageBox box(nullptr, kCaption, kNoFaxUi, kErrorBox, L"");
    box.DoModal();
}

// The caller's window by its title: its X11 id, 0 for none.
OLE_HANDLE parentWindow(const std::wstring& title)
{
    if (!title.empty()) {
        if (const plat::bus::FoundWindow found = plat::bus::findWindow(L"", title)) {
            trace(L"Found Handle to Window: " + title);
            return static_cast<OLE_HANDLE>(found.x11Id);
        }
    }
    trace(L"Found Handle to Desktop Window while actually searching for the window: " + title);
    return 0;
}

} // namespace

int run(const std::vector<std::wstring>& arguments)
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 0;
    {
        CCommandLineInfoParser parser;
        parser.ParseArguments(arguments);
        trace(L"OriginalCommandLine:" + parser.CommandLine());
        plat::com::ComPtr<IFaxAgentUI> ui;
        const HRESULT created = CoCreateInstance(CLSID_FaxAgentUI, nullptr, CLSCTX_ALL, ui);
        if (FAILED(created)) {
            tellNoFaxUi(created);
        } else {
            // Two empty names and the terminating null element: the dialog opens without files.
            SAFEARRAY files(VT_BSTR);
            files.append(BSTR(L""));
            files.append(BSTR(L""));
            files.append(BSTR(nullptr));
            trace(L"lCount:2");
            const std::wstring title = parser.CallerWindowName();
            std::wstring printer = parser.PrinterName();
            printer.erase(std::remove(printer.begin(), printer.end(), L'"'), printer.end());
            trace(L" szWindowName:" + title + L" szArgumentsForFilePathToInvoke:" + printer);
            const OLE_HANDLE parent = parentWindow(title);
            ULONG result = 0;
            const HRESULT hr = ui->ShowDialogEx(parent, ShowDialogFlag_NoPrinterSelection, BSTR(printer), &files, &result);
            trace(L"HRESULT:" + std::to_wstring(hr));
        }
    }
    CoUninitialize();
    return 0;
}

} // namespace faxlaunchpad
