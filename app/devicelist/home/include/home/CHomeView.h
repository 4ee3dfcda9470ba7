// The home view: the web pane of the main view showing wexhomeui.htm with the home page object and
// the navigation permit, and the home page's three logic classes.
#pragma once

#include <memory>

#include "CWebPane.h"

namespace QVR::UI::HOME {
class WexHomeCodeCntrl;
}

class CHomeView : public CWebPane {
    Q_OBJECT
public:
    explicit CHomeView(QWidget* parent = nullptr);
    // Stops the list's status pass and lets the logic classes go.
    ~CHomeView() override;

    // The page of the home view, under the user's page folder.
    static std::wstring PagePath();
    // Makes the view the UI manager's main view again in the home mode (its frame is shown).
    void Register();
    // The initial update: the home mode, the logic classes and the page.
    void OnInitialUpdate();

    // The home page's main logic.
    QVR::UI::HOME::WexHomeCodeCntrl* CodeControl() const { return m_code.get(); }

private:
    std::unique_ptr<QVR::UI::HOME::WexHomeCodeCntrl> m_code;
};
