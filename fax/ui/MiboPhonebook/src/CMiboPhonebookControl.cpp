// The phonebook control object.
#include "CMiboPhonebookControl.h"

#include <QVBoxLayout>

#include <cstring>

// The module's lock count.
std::atomic<long>& PhonebookModuleLocks()
{
    static std::atomic<long> locks{0};
    return locks;
}

namespace {

// The template's natural size (163 by 153 dialog units) in HIMETRIC at 96 DPI.
constexpr DWORD kNaturalCx = 163 * 3 / 2 * 2540 / 96;
constexpr DWORD kNaturalCy = 153 * 13 / 8 * 2540 / 96;

} // namespace

// Loads the control's localiser and makes its sources; the module is locked last.
CMiboPhonebookControl::CMiboPhonebookControl()
    : localizer_(PhonebookModule()), propertyPoint_(Self(), IID_IPropertyNotifySink),
      eventsPoint_(Self(), DIID_IMiboPhonebookControlEvents), cx_(kNaturalCx), cy_(kNaturalCy)
{
    LoadPhonebookResources(PhonebookModule());
    localizer_.LoadForPreferredLanguages();
    state_.wab = &wab_;
    state_.outlook = &outlook_;
    state_.contacts = &contacts_;
    sink_ = plat::com::makeObject<COutlookSink>(this);
    state_.adviseOutlook = [this] { return outlook_.AdviseEvents(sink_.get()); };
    state_.unadviseOutlook = [this] { outlook_.UnadviseEvents(); };
    ++PhonebookModuleLocks();
}

// Gives the module lock back, then closes the dialog and the sources.
CMiboPhonebookControl::~CMiboPhonebookControl()
{
    --PhonebookModuleLocks();
    sink_->Forget();
    Deactivate();
    eventsPoint_.clear();
    propertyPoint_.clear();
    outlook_.Close();
}

// IDispatch, also as the item events' interface.
HRESULT COutlookSink::QueryInterface(REFIID riid, void** object)
{
    if (object && riid == DIID_ItemsEvents) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    return ComObject::QueryInterface(riid, object);
}

// No type information.
HRESULT COutlookSink::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

// No type information.
HRESULT COutlookSink::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

// Events come by DISPID only.
HRESULT COutlookSink::GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

// Hands the event to the control's Invoke while the control lives.
HRESULT COutlookSink::Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                             plat::com::Variant* result, EXCEPINFO* exception, UINT* argError)
{
    return owner_ ? owner_->Invoke(id, riid, locale, flags, params, result, exception, argError) : S_OK;
}

// Writes a row's id, name and fax number to the outputs that are given.
void CMiboPhonebookControl::ReadRow(int row, DWORD* dwId, BSTR* name, BSTR* number) const
{
    CPhonebookList* list = dialog_->List();
    if (dwId)
        *dwId = static_cast<DWORD>(list->ItemData(row));
    if (name)
        *name = BSTR(list->CellText(row, 1).toStdWString());
    if (number)
        *number = BSTR(list->CellText(row, 2).toStdWString());
}

// Row nItem into the outputs: its index, or -1 out of range or without a window.
HRESULT CMiboPhonebookControl::GetItem(int nItem, DWORD* dwId, BSTR* pbsUserName, BSTR* pbsFaxNumber)
{
    if (!dialog_ || nItem < 0 || nItem >= GetItemCount())
        return -1;
    ReadRow(nItem, dwId, pbsUserName, pbsFaxNumber);
    return nItem;
}

// The number of rows; 0 without a window.
HRESULT CMiboPhonebookControl::GetItemCount()
{
    return dialog_ ? dialog_->List()->rowCount() : 0;
}

// The next selected row after nFrom into the outputs: its index, or -1.
HRESULT CMiboPhonebookControl::GetSelItem(int nFrom, DWORD* dwId, BSTR* pbsUserName, BSTR* pbsFaxNumber)
{
    if (!dialog_)
        return -1;
    CPhonebookList* list = dialog_->List();
    for (int r = std::max(nFrom + 1, 0); r < list->rowCount(); ++r)
        if (list->selectionModel()->isRowSelected(r, QModelIndex())) {
            ReadRow(r, dwId, pbsUserName, pbsFaxNumber);
            return r;
        }
    return -1;
}

// The number of selected rows; 0 without a window.
HRESULT CMiboPhonebookControl::GetSelItemCount()
{
    return dialog_ ? static_cast<HRESULT>(dialog_->List()->selectionModel()->selectedRows().size()) : 0;
}

// Switches between the mail program's book and the system's: opened and connected, or
// disconnected and closed; the list is then filled anew from the source now in use.
HRESULT CMiboPhonebookControl::SelectOutlookAddressBook(LONG bSelected)
{
    const bool select = bSelected != 0;
    if (select == state_.outlookSelected)
        return S_OK;
    if (select) {
        if (HRESULT hr = outlook_.Open(); FAILED(hr))
            return hr;
        if (!outlook_.AdviseEvents(sink_.get())) {
            outlook_.Close();
            return E_FAIL;
        }
    } else {
        outlook_.UnadviseEvents();
        outlook_.Close();
        if (state_.useWindowsContacts) // the refresh reads the contacts, which the start-up left closed
            contacts_.Open();
    }
    state_.outlookSelected = select;
    if (dialog_) {
        dialog_->Clear();
        plat::postMessage(dialog_->Handle(), WMU_BOOK_CHANGED, 0, 0);
    }
    return S_OK;
}

// Whether the mail program's book is in use, as 1 or 0.
HRESULT CMiboPhonebookControl::IsOutlookAddressBookSelected(LONG* lpbSelected)
{
    if (!lpbSelected)
        return E_FAIL;
    *lpbSelected = state_.outlookSelected ? 1 : 0;
    return S_OK;
}

// The item change event posts the change report; the reminder event is left alone (reminders keep
// showing); the four row methods go through the table; anything else is accepted and ignored.
HRESULT CMiboPhonebookControl::Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                                      plat::com::Variant* result, EXCEPINFO* exception, UINT* argError)
{
    if (id == DISPID_ItemChange) {
        if (dialog_)
            plat::postMessage(dialog_->Handle(), WMU_BOOK_CHANGED, 0, 0);
        return S_OK;
    }
    if (id >= 0x60020000 && id <= 0x60020003)
        return TypedDispatchImpl::Invoke(id, riid, locale, flags, params, result, exception, argError);
    return S_OK;
}

HRESULT CMiboPhonebookControl::InvokeMember(const plat::com::MemberInfo& member,
                                            const plat::com::DispatchArgs& args, plat::com::Variant* result)
{
    HRESULT value = 0;
    switch (member.id) {
    case 0x60020000:
        value = GetItem(args.number(0), nullptr, nullptr, nullptr);
        break;
    case 0x60020001:
        value = GetItemCount();
        break;
    case 0x60020002:
        value = GetSelItem(args.number(0), nullptr, nullptr, nullptr);
        break;
    case 0x60020003:
        value = GetSelItemCount();
        break;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    if (result)
        *result = plat::com::Variant(static_cast<LONG>(value));
    return S_OK;
}

// Shows dialog 103 in the parent, filling it; its selection changes fire OnItemSelected.
HRESULT CMiboPhonebookControl::Activate(QWidget* parent)
{
    if (!parent)
        return E_INVALIDARG;
    Deactivate();
    dialog_ = new CPhonebookDlg(state_, localizer_, parent);
    QObject::connect(dialog_.data(), &CPhonebookDlg::itemSelected, dialog_.data(),
                     [this](int row, bool selected, int count) {
                         eventsPoint_.fire(DISPID_OnItemSelected,
                                           {plat::com::Variant(static_cast<LONG>(row)),
                                            plat::com::Variant(selected),
                                            plat::com::Variant(static_cast<LONG>(count))});
                     });
    if (!parent->layout()) {
        auto* layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    parent->layout()->addWidget(dialog_.data());
    dialog_->show();
    return S_OK;
}

// Closes the dialog (its destruction runs the window's last steps).
HRESULT CMiboPhonebookControl::Deactivate()
{
    delete dialog_.data();
    return S_OK;
}

// The property-notification and event points, in that order.
HRESULT CMiboPhonebookControl::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    return plat::com::ConnectionPoint::enumerate({&propertyPoint_, &eventsPoint_}, points);
}

// The point of an interface.
HRESULT CMiboPhonebookControl::FindConnectionPoint(REFIID riid, IConnectionPoint** point)
{
    return plat::com::ConnectionPoint::find({&propertyPoint_, &eventsPoint_}, riid, point);
}

// The control's class.
HRESULT CMiboPhonebookControl::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_MiboPhonebookControl;
    return S_OK;
}

// S_OK while the extent is not saved.
HRESULT CMiboPhonebookControl::IsDirty()
{
    return dirty_ ? S_OK : S_FALSE;
}

// Reads the 12-byte record: a version not above 0x900, then the extent.
HRESULT CMiboPhonebookControl::Load(IStream* stream)
{
    if (!stream)
        return E_POINTER;
    unsigned char bytes[12];
    ULONG read = 0;
    if (HRESULT hr = stream->Read(bytes, sizeof bytes, &read); FAILED(hr))
        return hr;
    if (read != sizeof bytes)
        return E_FAIL;
    auto le = [&bytes](int at) {
        return static_cast<DWORD>(bytes[at]) | static_cast<DWORD>(bytes[at + 1]) << 8 |
               static_cast<DWORD>(bytes[at + 2]) << 16 | static_cast<DWORD>(bytes[at + 3]) << 24;
    };
    if (le(0) > kPersistVersion)
        return E_FAIL;
    cx_ = le(4);
    cy_ = le(8);
    dirty_ = false;
    return S_OK;
}

// Writes the version and the extent, little-endian.
HRESULT CMiboPhonebookControl::Save(IStream* stream, BOOL clearDirty)
{
    if (!stream)
        return E_POINTER;
    unsigned char bytes[12];
    const DWORD values[3] = {kPersistVersion, cx_, cy_};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<unsigned char>(values[i] >> (8 * b));
    ULONG written = 0;
    if (HRESULT hr = stream->Write(bytes, sizeof bytes, &written); FAILED(hr))
        return hr;
    if (clearDirty)
        dirty_ = false;
    return S_OK;
}

// The record's 12 bytes.
HRESULT CMiboPhonebookControl::GetSizeMax(ULONGLONG* size)
{
    if (!size)
        return E_POINTER;
    *size = 12;
    return S_OK;
}

// A new control, not saved yet.
HRESULT CMiboPhonebookControl::InitNew()
{
    dirty_ = true;
    return S_OK;
}
