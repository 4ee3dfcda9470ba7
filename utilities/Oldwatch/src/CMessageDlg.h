// The manager's own message box: a small white dialog above every window with one text and one
// button, its caption, text and label given in the manager's language, laid out right to left for
// Hebrew and Arabic. Run through DialogHook, so a test answers it.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

namespace oldwatch {

class CMessageDlg : public QDialog {
public:
    static constexpr int kIdd = 144;
    static constexpr int kIdText = 1000;
    static constexpr int kIdOk = 1;

    CMessageDlg(const std::wstring& caption, const std::wstring& text, const std::wstring& button,
                QWidget* parent = nullptr);
    explicit CMessageDlg(QWidget* parent = nullptr);

    // Shows the dialog modally (through the test hook when one is set); the button's id.
    int DoModal();
    // Puts the texts in, the direction of the language, and the dialog above every window.
    void OnInitDialog();

    QLabel* Text() const { return m_text; }
    QPushButton* OkButton() const { return m_ok; }
    const std::wstring& Caption() const { return m_caption; }
    const std::wstring& Message() const { return m_message; }
    const std::wstring& Button() const { return m_button; }

private:
    void Build();

    std::wstring m_caption;
    std::wstring m_message;
    std::wstring m_button;
    QLabel* m_text = nullptr;
    QPushButton* m_ok = nullptr;
};

// Shows the message whose title, text and button label are the keys of section "msg" of the
// manager's language file, on the GUI thread (the caller waits); the button's id, 0 without an
// application.
int ShowManagerMessage(const std::wstring& titleKey, const std::wstring& textKey,
                       const std::wstring& buttonKey);
// Shows a text of its own in the same box, with the language file's OK button.
int ShowManagerText(const std::wstring& text);

} // namespace oldwatch
