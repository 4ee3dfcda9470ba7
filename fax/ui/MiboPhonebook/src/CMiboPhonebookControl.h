// The phonebook control: the rows of its dialog's list through IMiboPhonebookControl(2), the
// selection event on its connection point, its 12-byte persisted extent, and its dialog shown in a
// host's widget through IWidgetControl. It owns the three recipient sources for its whole life.
#pragma once
#include "CContactsBook.h"
#include "COutlookBook.h"
#include "CPhonebookDlg.h"
#include "CSKWABook.h"

#include "faxcommon/MiboPhonebookControl.h"
#include "plat/com_connection.h"
#include "plat/com_dispatch.h"
#include "plat/com_ole.h"
#include "plat/com_stream.h"

#include <QPointer>

#include <atomic>

struct IPersistStreamInit : IPersist {
    static constexpr IID iid = plat::com::guid("{7FD52380-4E07-101B-AE2D-08002B2EC713}");
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT GetSizeMax(ULONGLONG* size) = 0;
    virtual HRESULT InitNew() = 0;

protected:
    ~IPersistStreamInit() = default;
};
template <> struct plat::com::InterfaceBase<IPersistStreamInit> {
    using type = IPersist;
};

inline constexpr IID IID_IPropertyNotifySink = plat::com::guid("{9BFBBC02-EFF1-101A-84ED-00AA00341D07}");
inline constexpr DWORD kPersistVersion = 0x00000900;

// The module's lock count: living controls, server locks and class factories held by clients.
std::atomic<long>& PhonebookModuleLocks();

class CMiboPhonebookControl;

// The control's sink of the mail program's item events: a small object of its own, so that the
// connection holds no reference to the control; it forwards to the control while that lives.
class COutlookSink final : public plat::com::ComObject<IDispatch> {
public:
    explicit COutlookSink(CMiboPhonebookControl* owner) : owner_(owner) {}
    void Forget() { owner_ = nullptr; }
    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, const wchar_t** names, UINT count, LCID locale, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                   plat::com::Variant* result, EXCEPINFO* exception, UINT* argError) override;

private:
    CMiboPhonebookControl* owner_;
};

class CMiboPhonebookControl
    : public plat::com::ComObject<plat::com::TypedDispatchImpl<IMiboPhonebookControl2>, IWidgetControl,
                                  IConnectionPointContainer, IPersistStreamInit> {
public:
    CMiboPhonebookControl();
    ~CMiboPhonebookControl() override;

    HRESULT GetItem(int nItem, DWORD* dwId, BSTR* pbsUserName, BSTR* pbsFaxNumber) override;
    HRESULT GetItemCount() override;
    HRESULT GetSelItem(int nFrom, DWORD* dwId, BSTR* pbsUserName, BSTR* pbsFaxNumber) override;
    HRESULT GetSelItemCount() override;
    HRESULT SelectOutlookAddressBook(LONG bSelected) override;
    HRESULT IsOutlookAddressBookSelected(LONG* lpbSelected) override;
    // The mail program's item change reaches the dialog; every other member goes to the table.
    HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                   plat::com::Variant* result, EXCEPINFO* exception, UINT* argError) override;

    HRESULT Activate(QWidget* parent) override;
    HRESULT Deactivate() override;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT IsDirty() override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT GetSizeMax(ULONGLONG* size) override;
    HRESULT InitNew() override;

    // The dialog while the control is shown; null otherwise.
    CPhonebookDlg* Dialog() const { return dialog_.data(); }

protected:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIMiboPhonebookControlInfo; }
    LCID DispatchLocale() const override { return 1033; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         plat::com::Variant* result) override;

private:
    IUnknown* Self() { return static_cast<IUnknown*>(static_cast<IMiboPhonebookControl2*>(this)); }
    // Reads a row's id and texts into the outputs that are given.
    void ReadRow(int row, DWORD* dwId, BSTR* name, BSTR* number) const;

    faxloc::CLocalizerHelperT<faxloc::PFileSelector_DotNet> localizer_;
    CSKWABook wab_;
    COutlookBook outlook_;
    CContactsBook contacts_;
    PhonebookState state_;
    QPointer<CPhonebookDlg> dialog_;
    plat::com::ComPtr<COutlookSink> sink_;
    plat::com::ConnectionPoint propertyPoint_;
    plat::com::ConnectionPoint eventsPoint_;
    DWORD cx_ = 0;
    DWORD cy_ = 0;
    bool dirty_ = false;
};
