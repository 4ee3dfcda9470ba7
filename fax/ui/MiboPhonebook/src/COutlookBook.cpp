// The mail program's contacts through late-bound calls of its object model.
#include "COutlookBook.h"

#include <cwchar>

namespace {

constexpr LONG olFolderContacts = 10;
constexpr LONG olContactItem = 2;
constexpr LONG olContact = 40;

// A late-bound call of a member by name: a method, a property read or a property write.
HRESULT call(IDispatch* object, const wchar_t* name, WORD flags, std::vector<plat::com::Variant> args,
             plat::com::Variant* result = nullptr)
{
    if (!object)
        return E_POINTER;
    DISPID id = DISPID_UNKNOWN;
    if (HRESULT hr = object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id); FAILED(hr))
        return hr;
    std::vector<plat::com::Variant> reversed(args.rbegin(), args.rend());
    DISPPARAMS params;
    params.rgvarg = reversed.data();
    params.cArgs = static_cast<UINT>(reversed.size());
    DISPID named = DISPID_PROPERTYPUT;
    if (flags == DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    plat::com::Variant ignored;
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result ? result : &ignored,
                          nullptr, nullptr);
}

// A property of an object as an object.
HRESULT getObject(IDispatch* object, const wchar_t* name, plat::com::ComPtr<IDispatch>& out,
                  std::vector<plat::com::Variant> args = {}, WORD flags = DISPATCH_PROPERTYGET)
{
    out.reset();
    plat::com::Variant v;
    HRESULT hr = call(object, name, flags | (flags == DISPATCH_PROPERTYGET ? DISPATCH_METHOD : 0),
                      std::move(args), &v);
    if (FAILED(hr))
        return hr;
    if (v.vt != VT_DISPATCH || !v.pdispVal)
        return E_NOINTERFACE;
    out = v.pdispVal;
    return S_OK;
}

// A property as text or number.
HRESULT getText(IDispatch* object, const wchar_t* name, std::wstring& out)
{
    plat::com::Variant v;
    HRESULT hr = call(object, name, DISPATCH_PROPERTYGET, {}, &v);
    if (SUCCEEDED(hr)) {
        if (v.vt != VT_BSTR)
            return DISP_E_TYPEMISMATCH;
        out = v.bstrVal.str();
    }
    return hr;
}

// A property as a number.
HRESULT getNumber(IDispatch* object, const wchar_t* name, LONG& out)
{
    plat::com::Variant v;
    HRESULT hr = call(object, name, DISPATCH_PROPERTYGET, {}, &v);
    if (SUCCEEDED(hr)) {
        if (v.vt != VT_I4)
            return DISP_E_TYPEMISMATCH;
        out = v.lVal;
    }
    return hr;
}

// The item's class, or the failure of reading it.
HRESULT itemClass(IDispatch* item, LONG& cls)
{
    cls = 0;
    return getNumber(item, L"Class", cls);
}

} // namespace

// Disconnects from the mail program.
COutlookBook::~COutlookBook()
{
    Close();
}

// Connects to the mail program: its version, the MAPI namespace, the Contacts folder, its items and
// the namespace's folders.
HRESULT COutlookBook::Open()
{
    Close();
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(L"Outlook.Application", &clsid);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, application_);
    if (FAILED(hr)) {
        Close();
        return hr;
    }
    version_ = 0;
    std::wstring version;
    if (FAILED(hr = getText(application_.get(), L"Version", version))) {
        Close();
        return hr;
    }
    version_ = static_cast<int>(std::wcstol(version.c_str(), nullptr, 10));
    if (SUCCEEDED(hr))
        hr = getObject(application_.get(), L"GetNamespace", namespace_, {L"MAPI"}, DISPATCH_METHOD);
    if (SUCCEEDED(hr))
        hr = getObject(namespace_.get(), L"GetDefaultFolder", contacts_, {olFolderContacts}, DISPATCH_METHOD);
    if (SUCCEEDED(hr))
        hr = getObject(contacts_.get(), L"Items", items_);
    if (SUCCEEDED(hr) && contacts_)
        hr = getObject(namespace_.get(), L"Folders", folders_);
    if (FAILED(hr))
        Close();
    return hr;
}

// Disconnects; the id table stays.
HRESULT COutlookBook::Close()
{
    UnadviseEvents();
    folders_.reset();
    items_.reset();
    contacts_.reset();
    namespace_.reset();
    application_.reset();
    return S_OK;
}

// Reads a contact item's name, business fax and EntryID.
HRESULT COutlookBook::ReadContact(IDispatch* item, PhonebookEntry& entry)
{
    LONG cls = 0;
    if (HRESULT hr = itemClass(item, cls); FAILED(hr))
        return hr;
    if (cls != olContact)
        return S_OK;
    std::wstring text;
    if (SUCCEEDED(getText(item, L"FullName", text)))
        entry.name = text;
    if (SUCCEEDED(getText(item, L"BusinessFaxNumber", text)))
        entry.businessFax = text;
    std::wstring key;
    HRESULT hr = getText(item, L"EntryID", key);
    if (SUCCEEDED(hr))
        entry.sourceKey = key;
    if (!entry.sourceKey.empty())
        entry.id = ids_.IdFromKey(entry.sourceKey);
    return hr;
}

// Writes the name and the business fax into a contact item.
HRESULT COutlookBook::WriteContact(IDispatch* item, const PhonebookEntry& entry)
{
    LONG cls = 0;
    if (HRESULT hr = itemClass(item, cls); FAILED(hr))
        return hr;
    if (cls != olContact)
        return S_OK;
    HRESULT hr = call(item, L"FullName", DISPATCH_PROPERTYPUT, {entry.name});
    if (SUCCEEDED(hr))
        hr = call(item, L"BusinessFaxNumber", DISPATCH_PROPERTYPUT, {entry.businessFax});
    return hr;
}

// Every contact of the folder with an EntryID, in the folder's order.
HRESULT COutlookBook::ReadAll(PhonebookEntryList& list)
{
    list.clear();
    if (!contacts_)
        return E_FAIL;
    Dispatch items;
    LONG count = 0;
    HRESULT hr = getObject(contacts_.get(), L"Items", items);
    if (SUCCEEDED(hr))
        hr = getNumber(items.get(), L"Count", count);
    if (FAILED(hr))
        return hr;
    for (LONG i = 1; i <= count; ++i) {
        Dispatch item;
        if (FAILED(getObject(items.get(), L"Item", item, {i}, DISPATCH_METHOD)))
            continue;
        PhonebookEntry e;
        ReadContact(item.get(), e);
        if (e.id != 0)
            list.push_back(std::move(e));
    }
    return S_OK;
}

// The contact item of an id and its 1-based position: S_OK, or S_FALSE when none matched.
HRESULT COutlookBook::FindItem(std::uint64_t id, Dispatch& item, LONG& position)
{
    position = -1;
    if (!items_ || !ids_.Valid(id))
        return E_FAIL;
    LONG count = 0;
    if (HRESULT hr = getNumber(items_.get(), L"Count", count); FAILED(hr))
        return hr;
    for (LONG i = 1; i <= count; ++i) {
        Dispatch candidate;
        LONG cls = 0;
        std::wstring key;
        if (FAILED(getObject(items_.get(), L"Item", candidate, {i}, DISPATCH_METHOD)) ||
            FAILED(itemClass(candidate.get(), cls)) || cls != olContact ||
            FAILED(getText(candidate.get(), L"EntryID", key)))
            continue;
        if (key == ids_.Key(id)) {
            item = candidate;
            position = i;
            return S_OK;
        }
    }
    return S_FALSE;
}

// Reads the contact of an id.
HRESULT COutlookBook::GetById(std::uint64_t id, PhonebookEntry& entry)
{
    Dispatch item;
    LONG position = -1;
    HRESULT hr = FindItem(id, item, position);
    if (hr != S_OK)
        return FAILED(hr) ? hr : E_FAIL;
    return ReadContact(item.get(), entry);
}

// Writes and saves the contact of an id.
HRESULT COutlookBook::Update(std::uint64_t id, const PhonebookEntry& entry)
{
    Dispatch item;
    LONG position = -1;
    HRESULT hr = FindItem(id, item, position);
    if (hr != S_OK)
        return FAILED(hr) ? hr : E_FAIL;
    hr = WriteContact(item.get(), entry);
    if (SUCCEEDED(hr))
        hr = call(item.get(), L"Save", DISPATCH_METHOD, {});
    return hr;
}

// Creates, writes and saves a new contact; the entry takes its id and EntryID.
HRESULT COutlookBook::Add(PhonebookEntry& entry)
{
    if (!application_)
        return E_FAIL;
    Dispatch item;
    HRESULT hr = getObject(application_.get(), L"CreateItem", item, {olContactItem}, DISPATCH_METHOD);
    if (SUCCEEDED(hr))
        hr = WriteContact(item.get(), entry);
    if (SUCCEEDED(hr))
        hr = call(item.get(), L"Save", DISPATCH_METHOD, {});
    if (FAILED(hr))
        return hr;
    PhonebookEntry saved;
    hr = ReadContact(item.get(), saved);
    if (SUCCEEDED(hr))
        entry.sourceKey = saved.sourceKey;
    entry.id = saved.id;
    return hr;
}

// Removes the contact of an id from the folder.
HRESULT COutlookBook::Remove(std::uint64_t id)
{
    Dispatch item;
    LONG position = -1;
    HRESULT hr = FindItem(id, item, position);
    if (hr != S_OK || !item)
        return FAILED(hr) ? hr : E_FAIL;
    item.reset();
    return call(items_.get(), L"Remove", DISPATCH_METHOD, {position});
}

// Connects the sink to the stored items' events.
bool COutlookBook::AdviseEvents(IDispatch* sink)
{
    if (!items_ || itemsPoint_)
        return false;
    plat::com::ComPtr<IConnectionPointContainer> container;
    plat::com::ComPtr<IConnectionPoint> point;
    if (FAILED(items_->QueryInterface(IID_IConnectionPointContainer, container.putVoid())) ||
        FAILED(container->FindConnectionPoint(DIID_ItemsEvents, point.put())) ||
        FAILED(point->Advise(sink, &itemsCookie_)))
        return false;
    itemsPoint_ = point;
    return true;
}

// Disconnects the sink.
void COutlookBook::UnadviseEvents()
{
    if (itemsPoint_)
        itemsPoint_->Unadvise(itemsCookie_);
    itemsPoint_.reset();
    itemsCookie_ = 0;
}
