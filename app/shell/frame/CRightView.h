// The screen pane of the advanced frame: the UI manager's page view "main", its page object and
// navigation permission, and the "app:" links of its pages.
#pragma once

#include "CWebPane.h"

class CRightView : public CWebPane {
    Q_OBJECT
public:
    explicit CRightView(QWidget* parent = nullptr);
    ~CRightView() override;

    // Registers the view with the UI manager (again, when its frame is shown).
    void Register();
    // An "app:" link: "Minimise" minimises the main window, "Beep" beeps, any other text is shown
    // as an unexpected command (exact comparisons).
    void OnAppCmd(const QString& command);
};
