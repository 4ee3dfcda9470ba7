// The fax user UI class.
#include "CFaxAgentUI.h"

#include "CFilesToFaxDlg.h"

#include <faxcommon/PrinterInfo.h>

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>

#include <memory>

namespace faxagentui {

HRESULT CFaxAgentUI::ShowDialog(OLE_HANDLE hwnd, ULONG* pulRes)
{
    return ShowDialogEx(hwnd, 0, BSTR(), nullptr, pulRes);
}

HRESULT CFaxAgentUI::ShowDialogEx(OLE_HANDLE hwnd, ULONG dwFlags, const BSTR& strPrinter, const SAFEARRAY* psaFiles,
                                  ULONG* pulRes)
{
    // Without the caller's application no dialog can be made.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        if (pulRes)
            *pulRes = kFaxDialogNotCreated;
        return S_OK;
    }
    auto dialog = std::make_unique<CFilesToFaxDlg>();
    dialog->SetFlags(dwFlags);
    if (psaFiles != nullptr) {
        if (psaFiles->vartype() != VT_BSTR)
            return E_INVALIDARG;
        // The element at the upper bound ends the list and is not read.
        const auto& items = psaFiles->items();
        for (std::size_t i = 0; i + 1 < items.size(); ++i)
            if (!items[i].bstrVal.str().empty())
                dialog->AddInitialFile(items[i].bstrVal.str());
    }
    if (!strPrinter.str().empty()) {
        faxutil::PRINTER_INFO_2W* info = nullptr;
        const HRESULT hr = faxutil::QueryPrinterInfo2(&info, strPrinter.str(), faxutil::PRINTER_ACCESS_USE);
        faxutil::FreePrinterInfo(info);
        if (FAILED(hr))
            return hr;
        dialog->SetPreselectedPrinter(strPrinter.str());
    }
    try {
        std::unique_ptr<QWindow> parent;
        if (hwnd != 0 && QGuiApplication::platformName() == QLatin1String("xcb")) {
            parent.reset(QWindow::fromWinId(hwnd));
            dialog->winId();
            if (dialog->windowHandle() != nullptr)
                dialog->windowHandle()->setTransientParent(parent.get());
        }
        const int code = dialog->RunModal();
        if (dialog->windowHandle() != nullptr)
            dialog->windowHandle()->setTransientParent(nullptr);
        if (pulRes)
            *pulRes = static_cast<ULONG>(code);
    } catch (...) {
        return E_UNEXPECTED;
    }
    return S_OK;
}

HRESULT CFaxAgentUI::InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                                  plat::com::Variant* result)
{
    ULONG code = 0;
    HRESULT hr;
    if (member.id == 1) {
        hr = ShowDialog(static_cast<OLE_HANDLE>(args.number(0)), &code);
    } else {
        const plat::com::Variant& files = args[3];
        hr = ShowDialogEx(static_cast<OLE_HANDLE>(args.number(0)), static_cast<ULONG>(args.number(1)), args.text(2),
                          files.parray ? files.parray.get() : nullptr, &code);
    }
    if (SUCCEEDED(hr) && result) {
        result->clear();
        result->vt = VT_UI4;
        result->ulVal = code;
    }
    return hr;
}

} // namespace faxagentui
