// The fax phonebook control as its hosts call it: the class in MiboPhonebook.so, its interfaces
// for the selected entries and the address book's source, and IWidgetControl, by which a host
// shows a control in a widget of its own.
#pragma once

#include <plat/com.h>
#include <plat/variant.h>

class QWidget;

inline constexpr CLSID CLSID_MiboPhonebookControl = plat::com::guid("{40F3E36F-1F28-4CE0-A488-B285B422BFAF}");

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

// The selected entries of the phonebook's list.
struct IMiboPhonebookControl : IUnknown {
    static constexpr IID iid = plat::com::guid("{5C170478-018A-4B02-BF3D-9A74770AAEC1}");
    // The number of selected entries (0 without a list).
    virtual LONG GetSelItemCount() = 0;
    // The index of the next selected entry after nFrom (-1: from the start), -1 when there is none;
    // its id, name and fax number into the outputs.
    virtual LONG GetSelItem(LONG nFrom, DWORD* dwId, BSTR* pbsUserName, BSTR* pbsFaxNumber) = 0;

protected:
    ~IMiboPhonebookControl() = default;
};

// The address book's source.
struct IMiboPhonebookControl2 : IMiboPhonebookControl {
    static constexpr IID iid = plat::com::guid("{98C87881-C586-4FF1-AEF7-892043BC30DE}");
    // The Outlook address book (TRUE) or the system's (FALSE); S_OK without change when it is
    // already the one asked for, else the list is cleared and filled from the new source.
    virtual HRESULT SelectOutlookAddressBook(BOOL bSelected) = 0;

protected:
    ~IMiboPhonebookControl2() = default;
};

template <> struct plat::com::InterfaceBase<IMiboPhonebookControl2> {
    using type = IMiboPhonebookControl;
};
