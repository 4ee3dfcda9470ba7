// The About box: one picture of a grey gradient, the product pictures, the version with the build
// date and the legal notice, behind the OK button. Questions to the user go through the outside
// message service and fall back to the application's message box.
#pragma once

#include <QDate>
#include <QDialog>

#include <string>

#include "plat/types.h"

class QPushButton;

namespace lumo {

// The version block's texts (build constants).
std::wstring FileVersion();
std::wstring LegalCopyright();
std::wstring ProductName();
// The day the program was built.
QDate BuildDate();
// The build date in the system's short form, or as the multilingual library beside the program
// writes it when it can.
std::wstring BuildDateText();
// "<version> (<build date>)"; empty without a version.
std::wstring VersionText();

class CLumoAbout : public QDialog {
public:
    explicit CLumoAbout(QWidget* owner);
    // Runs the box (or its test hook): 0 once it ended.
    int DoModal();
    // The text drawn under the pictures and whether it reads right to left.
    const QString& Text() const { return m_text; }
    bool RightToLeftReading() const { return m_rtl; }

private:
    void Paint();
    QString m_text;
    bool m_rtl = false;
};

// Asks the user through the message service (with the owner's number in the wizard's window table),
// else a message box with the product name as caption: the button pressed (6 Yes, 7 No ...).
int AskUser(QWidget* owner, DWORD ownerId, const std::wstring& text, unsigned type);

} // namespace lumo
