// Our property-sheet host: it runs a driver's sheet entry point, shows the pages the driver inserts
// as tabs with OK, Cancel and Apply (none when the driver asks for none), and tells a page when it
// is left (a page that refuses keeps its tab) and applied. A test drives it through its
// DialogHook or UserHook.
#pragma once

#include <faxdriverui/PropertySheets.h>

#include <QDialog>

#include <vector>

class QPushButton;
class QTabWidget;

class CPropSheetHost : public QDialog {
public:
    // The entry point and its header (a DOCUMENTPROPERTYHEADER or DEVICEPROPERTYHEADER).
    CPropSheetHost(faxdrv::PFN_DrvPropertySheets entry, std::intptr_t header, QWidget* parent = nullptr);
    ~CPropSheetHost() override;

    // Shows the sheet: the sheet's result (CPSUI_OK, CPSUI_CANCEL), or -1 when the driver set up no
    // sheet.
    int DoModal();

    QTabWidget* Tabs() const { return tabs_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* ApplyButton() const { return apply_; }

private:
    struct Handle {
        CPropSheetHost* host;
    };
    static std::intptr_t ComPropSheet(faxdrv::HANDLE handle, UINT function, std::intptr_t lParam1,
                                      std::intptr_t lParam2);
    std::intptr_t Function(UINT function, std::intptr_t lParam1, std::intptr_t lParam2);
    faxdrv::PropertyPage* Page(int index) const;
    bool LeaveCurrent();
    void ApplyAll();
    void OnOk();
    void OnTabChanged(int index);

    faxdrv::PFN_DrvPropertySheets entry_;
    std::intptr_t header_;
    faxdrv::PROPSHEETUI_INFO info_{};
    Handle root_{this};
    Handle group_{this};
    QTabWidget* tabs_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* apply_;
    int current_ = -1;
    bool switching_ = false;
    faxdrv::PropertyPage* startPage_ = nullptr;
};
