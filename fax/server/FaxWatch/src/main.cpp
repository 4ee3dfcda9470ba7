// FaxWatch: the fax monitor of one fax print job, or the fax journal with "-ShowJournal".
#include "faxwatch/FaxWatch.h"

#include "controls/QVRMessageBox.h"

#include <plat/clock.h>

#include <QApplication>

#include <algorithm>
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
    constexpr unsigned kOkError = 0x10; // OK, the error icon
    hooks.tell = [&](const std::wstring& text) {
        hooks.beforeDialog();
        QVRMessageBox box(nullptr, faxwatch::kDefaultPrinter, text, kOkError, L"");
        box.DoModal();
    };
    // A notice shows while the port is asked on; the waits between the asks serve it.
    std::unique_ptr<QVRMessageBox> notice;
    hooks.notice = [&](const std::wstring& text) {
        notice.reset();
        if (text.empty())
            return;
        hooks.beforeDialog();
        constexpr unsigned kOkWarning = 0x30; // OK, the warning icon
        notice = std::make_unique<QVRMessageBox>(nullptr, faxwatch::kDefaultPrinter, text, kOkWarning, L"");
        notice->setModal(false);
        notice->show();
    };
    hooks.pause = [&](std::uint64_t ms) {
        if (!app) {
            plat::sleepMs(ms);
            return;
        }
        const std::uint64_t until = plat::tickMs() + ms;
        for (std::uint64_t now = plat::tickMs(); now < until; now = plat::tickMs()) {
            QCoreApplication::processEvents();
            plat::sleepMs(std::min<std::uint64_t>(until - now, 20));
        }
    };
    return faxwatch::RunFaxWatch(args, hooks);
}
