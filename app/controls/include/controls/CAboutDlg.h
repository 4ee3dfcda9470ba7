// The About box: the application icon, the program's name and version, and OK.
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
public:
    static constexpr int IDD = 100;

    explicit CAboutDlg(QWidget* parent = nullptr);
    // Runs the box modally (or through the test hook): 1 for OK.
    int DoModal();
};
