// A test hook that acts as the user on a shown dialog: it types into the fields and clicks the
// buttons; the dialog ends as those clicks made it end, and as Cancel when none did. It is kept in
// the dialog class's DialogHook slot. Without a hook the dialog runs its own modal loop.
#pragma once

#include "controls/DialogHook.h"

#include <QCoreApplication>

template <class Dialog> class UserHook {
public:
    using Hook = std::function<void(Dialog&)>;

    // Installs the hook; an empty function removes it.
    static void Set(Hook hook)
    {
        if (!hook) {
            DialogHook<Dialog>::Set({});
            return;
        }
        DialogHook<Dialog>::Set([hook = std::move(hook)](Dialog& dialog) {
            dialog.setResult(QDialog::Rejected);
            dialog.show();
            QCoreApplication::processEvents();
            hook(dialog);
            if (dialog.isVisible())
                dialog.reject();
            return dialog.result() == QDialog::Accepted ? 1 : 2;
        });
    }

    // Runs the dialog: 1 when it was accepted, 2 otherwise.
    static int Run(Dialog& dialog) { return DialogHook<Dialog>::Run(dialog); }
};
