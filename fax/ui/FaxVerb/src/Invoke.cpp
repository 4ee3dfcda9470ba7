// A menu action of the file manager.
#include "Invoke.h"

#include "CCtxMenu.h"

namespace faxverb {

namespace {

// The selected files as the file manager hands them over.
class FileList : public plat::com::ComObject<IShellFileList> {
public:
    explicit FileList(std::vector<std::wstring> files) : files_(std::move(files)) {}
    HRESULT GetFiles(std::vector<std::wstring>& paths) override
    {
        paths = files_;
        return S_OK;
    }

private:
    std::vector<std::wstring> files_;
};

} // namespace

int InvokeMenuAction(unsigned offset, const std::wstring& printer, const std::vector<std::wstring>& files)
{
    auto menu = plat::com::makeObject<CCtxMenu>();
    if (FAILED(menu->FinalConstruct()) || offset >= menu->Printers().size() || menu->Printers()[offset] != printer)
        return 1;
    auto list = plat::com::makeObject<FileList>(files);
    menu->Initialize(nullptr, list.get(), nullptr);
    CMINVOKECOMMANDINFOEX info{};
    info.cbSize = sizeof(info);
    info.fMask = CMIC_MASK_UNICODE;
    info.lpVerbW = VerbOfOffset(offset);
    return SUCCEEDED(menu->InvokeCommand(&info)) ? 0 : 1;
}

} // namespace faxverb
