// A process-wide test hook for one dialog class, and the run of a dialog through it: the hook
// answers in place of the user; without one the dialog runs its own modal loop.
#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include <functional>
#include <mutex>

template <class Dialog> class DialogHook {
public:
    using Hook = std::function<int(Dialog&)>;

    // Installs the hook; an empty function removes it.
    static void Set(Hook hook)
    {
        std::lock_guard<std::mutex> l(lock());
        slot() = std::move(hook);
    }

    // The installed hook; empty when none.
    static Hook Get()
    {
        std::lock_guard<std::mutex> l(lock());
        return slot();
    }

    // Runs the dialog: the hook's answer, or 1 when the user accepted and 2 otherwise.
    static int Run(Dialog& dialog)
    {
        Hook hook = Get();
        if (hook)
            return hook(dialog);
        return dialog.exec() == QDialog::Accepted ? 1 : 2;
    }

private:
    // The hook's lock.
    static std::mutex& lock()
    {
        static std::mutex m;
        return m;
    }
    // The installed hook.
    static Hook& slot()
    {
        static Hook h;
        return h;
    }
};

// Adds OK and Cancel below the dialog's layout: OK accepts, Cancel rejects.
inline void AddOkCancel(QDialog& dialog, QVBoxLayout* layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
}
