// The property-sheet host.
#include "CPropSheetHost.h"

#include "controls/DialogHook.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace faxdrv;

CPropSheetHost::CPropSheetHost(PFN_DrvPropertySheets entry, std::intptr_t header, QWidget* parent)
    : QDialog(parent), entry_(entry), header_(header)
{
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("Tabs"));
    layout->addWidget(tabs_);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    apply_ = buttons->addButton(QDialogButtonBox::Apply);
    ok_->setObjectName(QStringLiteral("OK"));
    cancel_->setObjectName(QStringLiteral("Cancel"));
    apply_->setObjectName(QStringLiteral("Apply"));
    layout->addWidget(buttons);
    connect(ok_, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, [this] {
        if (LeaveCurrent())
            ApplyAll();
    });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
    info_.cbSize = sizeof info_;
    info_.hComPropSheet = &root_;
    info_.pfnComPropSheet = &CPropSheetHost::ComPropSheet;
    info_.lParamInit = header;
}

CPropSheetHost::~CPropSheetHost() = default;

std::intptr_t CPropSheetHost::ComPropSheet(HANDLE handle, UINT function, std::intptr_t lParam1, std::intptr_t lParam2)
{
    auto* h = static_cast<Handle*>(handle);
    return h && h->host ? h->host->Function(function, lParam1, lParam2) : 0;
}

std::intptr_t CPropSheetHost::Function(UINT function, std::intptr_t lParam1, std::intptr_t lParam2)
{
    switch (function) {
    case CPSFUNC_INSERT_PSUIPAGEW: {
        const auto* insert = reinterpret_cast<const INSERTPSUIPAGE_INFO*>(lParam2);
        if (!insert || insert->cbSize < sizeof(INSERTPSUIPAGE_INFO))
            return 0;
        if (insert->Type == PSUIPAGEINSERT_GROUP_PARENT)
            return reinterpret_cast<std::intptr_t>(&group_);
        if (insert->Type != PSUIPAGEINSERT_HPROPSHEETPAGE || !insert->dwData1)
            return 0;
        auto* page = reinterpret_cast<PropertyPage*>(insert->dwData1);
        switching_ = true;
        tabs_->addTab(page, page->Title());
        switching_ = false;
        return reinterpret_cast<std::intptr_t>(page);
    }
    case CPSFUNC_SET_HSTARTPAGE:
        startPage_ = reinterpret_cast<PropertyPage*>(lParam1);
        return 1;
    case CPSFUNC_SET_RESULT: {
        SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, &root_, lParam2};
        info_.Reason = PROPSHEETUI_REASON_SET_RESULT;
        entry_(&info_, reinterpret_cast<std::intptr_t>(&result));
        return 1;
    }
    default:
        return 0;
    }
}

PropertyPage* CPropSheetHost::Page(int index) const
{
    return static_cast<PropertyPage*>(tabs_->widget(index));
}

bool CPropSheetHost::LeaveCurrent()
{
    PropertyPage* page = current_ >= 0 ? Page(current_) : nullptr;
    return !page || page->OnKillActive();
}

void CPropSheetHost::ApplyAll()
{
    for (int i = 0; i < tabs_->count(); ++i)
        Page(i)->OnApply();
}

void CPropSheetHost::OnOk()
{
    if (!LeaveCurrent())
        return;
    ApplyAll();
    accept();
}

void CPropSheetHost::OnTabChanged(int index)
{
    if (switching_)
        return;
    if (current_ >= 0 && current_ != index && !LeaveCurrent()) {
        switching_ = true;
        tabs_->setCurrentIndex(current_);
        switching_ = false;
        return;
    }
    current_ = index;
}

int CPropSheetHost::DoModal()
{
    info_.Reason = PROPSHEETUI_REASON_INIT;
    if (entry_(&info_, header_) <= 0 || tabs_->count() == 0) {
        info_.Reason = PROPSHEETUI_REASON_DESTROY;
        entry_(&info_, 0);
        return -1;
    }
    PROPSHEETUI_INFO_HEADER header{sizeof(PROPSHEETUI_INFO_HEADER), 0, nullptr, this, nullptr, 0};
    info_.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    entry_(&info_, reinterpret_cast<std::intptr_t>(&header));
    if (header.pTitle)
        setWindowTitle(QString::fromWCharArray(header.pTitle));
    apply_->setVisible(!(header.Flags & PSUIHDRF_NOAPPLYNOW));
    switching_ = true;
    if (startPage_ && tabs_->indexOf(startPage_) >= 0)
        tabs_->setCurrentWidget(startPage_);
    switching_ = false;
    current_ = tabs_->currentIndex();
    const bool ok = DialogHook<CPropSheetHost>::Run(*this) == 1;
    if (!ok)
        Function(CPSFUNC_SET_RESULT, 0, CPSUI_CANCEL);
    const int result = static_cast<int>(info_.Result);
    info_.Reason = PROPSHEETUI_REASON_DESTROY;
    // The pages go with the driver's context: take them off the tabs first.
    while (tabs_->count() > 0) {
        QWidget* page = tabs_->widget(0);
        tabs_->removeTab(0);
        page->setParent(nullptr);
        delete page;
    }
    entry_(&info_, ok ? CPSUI_OK : CPSUI_CANCEL);
    return ok ? static_cast<int>(CPSUI_OK) : result;
}
