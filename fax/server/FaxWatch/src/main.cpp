// FaxWatch: the fax monitor of one fax print job, or the fax journal with "-ShowJournal".
#include "faxwatch/FaxWatch.h"

#include "controls/QVRMessageBox.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // The dialogs need a Qt application; it is made only when one opens.
    std::unique_ptr<QApplication> app;
    faxwatch::Hooks hooks;
    hooks.beforeDialog = [&] {
        if (!QApplication::instance())
            app = std::make_unique<QApplication>(argc, argv);
    };
    hooks.tell = [&](const std::wstring& text) {
        hooks.beforeDialog();
        constexpr unsigned kOkError = 0x10; // OK, the error icon
        QVRMessageBox box(nullptr, faxwatch::kDefaultPrinter, text, kOkError, L"");
        box.DoModal();
    };
    return faxwatch::RunFaxWatch(args, hooks);
}
