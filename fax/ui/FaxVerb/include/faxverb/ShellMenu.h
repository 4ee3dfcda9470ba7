// The file manager's context-menu handler interfaces as the suite serves them: a menu of items
// (texts with command ids, or submenus), the selected files handed over by a file list object, the
// handler's initialisation with them, and the building and running of its commands.
#pragma once

#include <plat/com.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace faxverb {

struct ShellMenu;

struct ShellMenuItem {
    std::wstring text;
    UINT id = 0;
    std::unique_ptr<ShellMenu> submenu;
};

struct ShellMenu {
    std::vector<ShellMenuItem> items;
    // Inserts before the position (at the end when it lies beyond); false for a menu that is full.
    bool insertAt(UINT position, ShellMenuItem item);
};

using HMENU = ShellMenu*;

// The selected files, what a dropped-file list hands over.
struct IShellFileList : IUnknown {
    static constexpr IID iid = plat::com::guid("{6B0C8F3E-2A41-4C2B-9F1D-5E3A7C8D9B10}");
    virtual HRESULT GetFiles(std::vector<std::wstring>& paths) = 0;

protected:
    ~IShellFileList() = default;
};

struct IShellExtInit : IUnknown {
    static constexpr IID iid = plat::com::guid("{000214E8-0000-0000-C000-000000000046}");
    virtual HRESULT Initialize(const void* folder, IShellFileList* files, void* progIdKey) = 0;

protected:
    ~IShellExtInit() = default;
};

inline constexpr DWORD CMIC_MASK_UNICODE = 0x4000;
inline constexpr UINT GCS_VERBA = 0, GCS_HELPTEXTA = 1, GCS_VERBW = 4, GCS_HELPTEXTW = 5;

// A command's invocation: the plain record, and the extended one with wide texts.
struct CMINVOKECOMMANDINFO {
    DWORD cbSize;
    DWORD fMask;
    void* hwnd;
    const char* lpVerb;
    const char* lpParameters;
    const char* lpDirectory;
    int nShow;
    DWORD dwHotKey;
    void* hIcon;
};

struct CMINVOKECOMMANDINFOEX : CMINVOKECOMMANDINFO {
    const char* lpTitle;
    const wchar_t* lpVerbW;
    const wchar_t* lpParametersW;
    const wchar_t* lpDirectoryW;
    const wchar_t* lpTitleW;
    std::int32_t ptInvoke[2];
};
static_assert(sizeof(CMINVOKECOMMANDINFOEX) == 104);

// A verb given as a command offset rather than a text.
inline const wchar_t* VerbOfOffset(UINT offset)
{
    return reinterpret_cast<const wchar_t*>(static_cast<std::uintptr_t>(offset & 0xFFFF));
}

struct IContextMenu : IUnknown {
    static constexpr IID iid = plat::com::guid("{000214E4-0000-0000-C000-000000000046}");
    virtual HRESULT QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT flags) = 0;
    virtual HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) = 0;
    virtual HRESULT GetCommandString(std::uintptr_t idCmd, UINT type, UINT* reserved, char* name, UINT cchMax) = 0;

protected:
    ~IContextMenu() = default;
};

inline constexpr CLSID CLSID_CtxMenu = plat::com::guid("{0B09DA22-07EC-4F16-875E-1315018901E1}");
inline constexpr GUID LIBID_FaxVerbLib = plat::com::guid("{133C5283-8137-489C-A604-62A636BD09EA}");

struct ICtxMenu : IDispatch {
    static constexpr IID iid = plat::com::guid("{AE1C5DFD-438C-4E24-B455-C008273EF320}");

protected:
    ~ICtxMenu() = default;
};

} // namespace faxverb
