// A phonebook control for the send options' tests: five entries, all selected when it is shown,
// loaded by path through its DllGetClassObject as the real control is. The source asked for last
// is the list's "outlook" property.
#include <faxcommon/MiboPhonebookControl.h>

#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

#include <atomic>

namespace {

std::atomic<int> liveObjects{0};

class PhonebookDouble : public plat::com::ComObject<IWidgetControl, IMiboPhonebookControl2> {
public:
    PhonebookDouble() { ++liveObjects; }
    ~PhonebookDouble() override
    {
        Deactivate();
        --liveObjects;
    }

    HRESULT Activate(QWidget* parent) override
    {
        if (!parent)
            return E_INVALIDARG;
        list_ = new QListWidget(parent);
        list_->setObjectName(QStringLiteral("PhonebookList"));
        list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (int i = 1; i <= 5; ++i) {
            auto* item = new QListWidgetItem(QStringLiteral("Entry %1\t+49 (89) 100-0%1").arg(i), list_);
            item->setData(Qt::UserRole, QStringLiteral("+49 (89) 100-0%1").arg(i));
        }
        list_->selectAll();
        if (!parent->layout())
            new QVBoxLayout(parent);
        parent->layout()->addWidget(list_);
        list_->show();
        return S_OK;
    }
    HRESULT Deactivate() override
    {
        delete list_.data();
        return S_OK;
    }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, plat::com::Variant*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetItem(int, DWORD*, BSTR*, BSTR*) override { return -1; }
    HRESULT GetItemCount() override { return list_ ? list_->count() : 0; }
    HRESULT GetSelItemCount() override { return list_ ? static_cast<LONG>(list_->selectedItems().size()) : 0; }
    HRESULT GetSelItem(int nFrom, DWORD* dwId, BSTR* name, BSTR* number) override
    {
        if (!list_)
            return -1;
        for (int i = nFrom + 1; i < list_->count(); ++i) {
            QListWidgetItem* item = list_->item(i);
            if (!item->isSelected())
                continue;
            *dwId = static_cast<DWORD>(i + 1);
            *name = BSTR(item->text().section(QLatin1Char('\t'), 0, 0).toStdWString());
            *number = BSTR(item->data(Qt::UserRole).toString().toStdWString());
            return i;
        }
        return -1;
    }
    HRESULT IsOutlookAddressBookSelected(LONG* selected) override
    {
        if (!selected)
            return E_FAIL;
        *selected = list_ && list_->property("outlook").toBool() ? 1 : 0;
        return S_OK;
    }
    HRESULT SelectOutlookAddressBook(LONG selected) override
    {
        if (list_)
            list_->setProperty("outlook", selected != 0);
        return S_OK;
    }

private:
    QPointer<QListWidget> list_;
};

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_MiboPhonebookControl)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto factory = plat::com::makeObject<plat::com::ClassFactory>(&plat::com::createObject<PhonebookDouble>);
    return factory->QueryInterface(riid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return liveObjects.load() == 0 ? S_OK : S_FALSE;
}
