// The fax command of the file manager's context menu: one item per fax printer (a submenu "Send by
// fax" when there are several), which hands the selected files to the fax user object to print as
// one fax job to that printer.
#pragma once

#include "faxverb/ShellMenu.h"

#include <faxcommon/Localizer.h>

#include <plat/com_dispatch.h>

#include <string>
#include <vector>

namespace faxverb {

class CCtxMenu : public plat::com::ComObject<plat::com::DispatchImpl<ICtxMenu>, IContextMenu, IShellExtInit> {
public:
    CCtxMenu();
    ~CCtxMenu() override;

    // Reads the fax printers; E_FAIL without any, so no fax command is offered.
    HRESULT FinalConstruct();

    HRESULT Initialize(const void* folder, IShellFileList* files, void* progIdKey) override;
    HRESULT QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT flags) override;
    HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) override;
    HRESULT GetCommandString(std::uintptr_t idCmd, UINT type, UINT* reserved, char* name, UINT cchMax) override;

    const std::vector<std::wstring>& Printers() const { return printers_; }
    const std::vector<std::wstring>& Files() const { return files_; }
    // Sends the selected files to the printer; the last call's result.
    HRESULT PrintFiles(const std::wstring& printer);

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override;
    HRESULT InvokeMember(const plat::com::MemberInfo&, const plat::com::DispatchArgs&, plat::com::Variant*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
    std::wstring text(int id) const;

    std::vector<std::wstring> printers_;
    std::vector<std::wstring> files_;
    plat::com::ComPtr<IShellFileList> data_;
    faxloc::ModuleLocalizerType localizer_;
};

} // namespace faxverb
