// Context help of the fax dialogs: each help-capable dialog has one topic, a page of the fax help
// ("FaxHelp" in the fax programs' folder, in the user's language when there is one: "FaxHelp.de"),
// opened in the desktop's browser through the help-guide's page launcher. F1 over any control of
// the dialog and its Help button (command 9) show the topic.
#pragma once

#include "faxcommon/Localizer.h"

#include <QAbstractButton>
#include <QShortcut>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>

namespace faxui {

inline constexpr int IDHELP = 9;

// The dialogs' topics.
inline constexpr wchar_t kTopicPreview[] = L"ravidezu_preview.htm";
inline constexpr wchar_t kTopicOptions[] = L"ravidezu_options.htm";
inline constexpr wchar_t kTopicCoverPage[] = L"ravidezu_cover_page.htm";
inline constexpr wchar_t kTopicJournal[] = L"fax_journal.htm";

// The fax help's folder for the module in the user's language; empty when there is none.
std::wstring FindHelpFolder(const std::filesystem::path& module = faxloc::ThisModule());
// Opens the topic of the help folder: false for an empty folder, a missing page, or a browser that
// did not start. A test sees the page through its hook instead.
bool OpenHelpTopic(const std::wstring& folder, const std::wstring& topic);
void SetHelpHook(std::function<bool(const std::wstring& page)> hook);

// The help mix-in: a dialog class with its topic.
template <class Dialog> class CHelpWindowT : public Dialog {
public:
    template <class... Args>
    explicit CHelpWindowT(std::wstring topic, Args&&... args)
        : Dialog(std::forward<Args>(args)...), topic_(std::move(topic)), helpPath_(FindHelpFolder())
    {
        auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
        f1->setContext(Qt::WindowShortcut);
        QObject::connect(f1, &QShortcut::activated, this, [this] { OnHelp(); });
    }

    // A command of the dialog: the Help button's (9, notification 0) shows the topic.
    bool ProcessCommand(int command, int notification)
    {
        if (command != IDHELP || notification != 0)
            return false;
        OnHelpCommand();
        return true;
    }
    // Makes the button the dialog's Help button.
    void ConnectHelpButton(QAbstractButton* button)
    {
        QObject::connect(button, &QAbstractButton::clicked, this, [this] { ProcessCommand(IDHELP, 0); });
    }
    // Help asked on a window of the dialog (F1).
    void OnHelp() { ShowTopic(topic_); }
    void OnHelpCommand() { ShowTopic(topic_); }
    bool ShowTopic(const std::wstring& topic) { return OpenHelpTopic(helpPath_, topic); }
    const std::wstring& HelpPath() const { return helpPath_; }
    void SetHelpPath(std::wstring path) { helpPath_ = std::move(path); }

private:
    std::wstring topic_;
    std::wstring helpPath_;
};

} // namespace faxui
