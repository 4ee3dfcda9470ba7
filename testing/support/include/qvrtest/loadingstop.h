#pragma once
// A browser test program's loading dialogs: each runs as it would and is named on standard output
// once up ("loading: <screen id>", " stop" after it when it offers Stop); the line "stop" clicks the
// open one's Stop. Needs the program's controls library.
#include "controls/CQVRLoadingDlg.h"
#include "controls/DialogHook.h"
#include "plat/text.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

namespace qvrtest {

class LoadingStop {
public:
    // Installs the dialog hook for the life of this object.
    LoadingStop()
    {
        DialogHook<CQVRLoadingDlg>::Set([open = open_](CQVRLoadingDlg& d) {
            *open = &d;
            QTimer::singleShot(0, &d, [&d] {
                std::printf("loading: %s%s\n", plat::toUtf8(d.ScreenId()).c_str(),
                            d.StopButton() != nullptr ? " stop" : "");
                std::fflush(stdout);
            });
            return d.exec() == QDialog::Accepted ? 1 : 2;
        });
    }
    ~LoadingStop() { DialogHook<CQVRLoadingDlg>::Set({}); }
    LoadingStop(const LoadingStop&) = delete;
    LoadingStop& operator=(const LoadingStop&) = delete;

    // Clicks the open dialog's Stop for the line "stop"; false for any other line.
    bool Handle(const std::string& line) const
    {
        if (line != "stop")
            return false;
        if (*open_ && (*open_)->StopButton() != nullptr)
            (*open_)->StopButton()->click();
        return true;
    }

private:
    std::shared_ptr<QPointer<CQVRLoadingDlg>> open_ = std::make_shared<QPointer<CQVRLoadingDlg>>();
};

} // namespace qvrtest
