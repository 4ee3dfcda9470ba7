// The fax phonebook control as its hosts call it: the class in MiboPhonebook.so, its two dual
// interfaces in their slot order (the rows of its list and the address book's source), its event
// interface, the type library's table, and IWidgetControl, by which a host shows a control in a
// widget of its own. Row methods answer a row index or a count as their result.
#pragma once

#include <plat/com.h>
#include <plat/com_typelib.h>
#include <plat/variant.h>

class QWidget;

inline constexpr CLSID CLSID_MiboPhonebookControl = plat::com::guid("{40F3E36F-1F28-4CE0-A488-B285B422BFAF}");
inline constexpr GUID LIBID_MIBOPHONEBOOKLib = plat::com::guid("{CE4F3FA9-D401-43E3-8B46-00EAA0A60B7D}");
inline constexpr IID DIID_IMiboPhonebookControlEvents =
    plat::com::guid("{676068BD-0075-47F3-AA0A-119BCC85C89D}");

// A control that shows itself inside a host's widget.
struct IWidgetControl : IUnknown {
    static constexpr IID iid = plat::com::guid("{B2AC6EC2-2E33-4D59-AAA4-E17001DDA54B}");
    // Makes the control's widget a child of the parent, filling it; E_INVALIDARG for no parent.
    virtual HRESULT Activate(QWidget* parent) = 0;
    // Takes the control's widget out of its parent again; S_OK when it was not shown.
    virtual HRESULT Deactivate() = 0;

protected:
    ~IWidgetControl() = default;
};

// The rows of the phonebook's list, counted from 0 in display order.
struct IMiboPhonebookControl : IDispatch {
    static constexpr IID iid = plat::com::guid("{5C170478-018A-4B02-BF3D-9A74770AAEC1}");
    // Row nItem's id, name and fax number (each output when not null); the row's index, or -1
    // (nothing written) out of range or without a list.
    virtual HRESULT GetItem(int nItem, DWORD* dwId, BSTR* pbsUserName, BSTR* pbsFaxNumber) = 0;
    // The number of rows (0 without a list).
    virtual HRESULT GetItemCount() = 0;
    // The next selected row after nFrom (-1: from the start) as GetItem reads it; -1 when none.
    virtual HRESULT GetSelItem(int nFrom, DWORD* dwId, BSTR* pbsUserName, BSTR* pbsFaxNumber) = 0;
    // The number of selected rows (0 without a list).
    virtual HRESULT GetSelItemCount() = 0;

protected:
    ~IMiboPhonebookControl() = default;
};

// The address book's source.
struct IMiboPhonebookControl2 : IMiboPhonebookControl {
    static constexpr IID iid = plat::com::guid("{98C87881-C586-4FF1-AEF7-892043BC30DE}");
    // The mail program's address book (nonzero) or the system's; S_OK without change when it is
    // already the one asked for, else the list is emptied and filled from the new source.
    virtual HRESULT SelectOutlookAddressBook(LONG bSelected) = 0;
    // Whether the mail program's book is selected (1 or 0); E_FAIL for a null output.
    virtual HRESULT IsOutlookAddressBookSelected(LONG* lpbSelected) = 0;

protected:
    ~IMiboPhonebookControl2() = default;
};

// Whether the mail program whose address book a host may offer beside the system's is installed:
// never on this platform, so hosts keep to the system's book.
inline bool IsOutlookInstalled()
{
    return false;
}

template <> struct plat::com::InterfaceBase<IMiboPhonebookControl2> {
    using type = IMiboPhonebookControl;
};

inline constexpr DISPID DISPID_OnItemSelected = 1;

inline const plat::com::InterfaceInfo kIMiboPhonebookControlInfo{L"IMiboPhonebookControl",
                                                                 IMiboPhonebookControl::iid,
                                                                 L"IMiboPhonebookControl Interface",
                                                                 {{L"GetItem",
                                                                   0x60020000,
                                                                   {{L"nItem", VT_I4},
                                                                    {L"dwId", VT_UI4, true},
                                                                    {L"pbsUserName", VT_BSTR, true},
                                                                    {L"pbsFaxNumber", VT_BSTR, true}}},
                                                                  {L"GetItemCount", 0x60020001, {}},
                                                                  {L"GetSelItem",
                                                                   0x60020002,
                                                                   {{L"nFrom", VT_I4},
                                                                    {L"dwId", VT_UI4, true},
                                                                    {L"pbsUserName", VT_BSTR, true},
                                                                    {L"pbsFaxNumber", VT_BSTR, true}}},
                                                                  {L"GetSelItemCount", 0x60020003, {}}}};

inline const plat::com::InterfaceInfo kIMiboPhonebookControl2Info{
    L"IMiboPhonebookControl2",
    IMiboPhonebookControl2::iid,
    L"IMiboPhonebookControl2 Interface",
    {{L"SelectOutlookAddressBook", 0x60030000, {{L"bSelected", VT_I4}}},
     {L"IsOutlookAddressBookSelected", 0x60030001, {{L"lpbSelected", VT_I4, true}}}}};

inline const plat::com::InterfaceInfo kIMiboPhonebookControlEventsInfo{
    L"IMiboPhonebookControlEvents",
    DIID_IMiboPhonebookControlEvents,
    L"IMiboPhonebookControlEvents Interface",
    {{L"OnItemSelected",
      DISPID_OnItemSelected,
      {{L"nItem", VT_I4}, {L"bSelect", VT_BOOL}, {L"nSelCount", VT_I4}}}}};

inline const plat::com::TypeLibInfo kMIBOPHONEBOOKLib{
    L"MIBOPHONEBOOKLib",
    LIBID_MIBOPHONEBOOKLib,
    L"1.1",
    1033,
    L"MiboPhonebook 1.1 Type Library",
    {&kIMiboPhonebookControlInfo, &kIMiboPhonebookControl2Info, &kIMiboPhonebookControlEventsInfo},
    {{L"MiboPhonebookControl", CLSID_MiboPhonebookControl, L"MiboPhonebookControl Class",
      IMiboPhonebookControl::iid, DIID_IMiboPhonebookControlEvents}}};
