// The header pane of the advanced frame: the tab bar's page view "header", with the tab manager's
// page object and navigation permission.
#pragma once

#include "CWebPane.h"

class CHeaderView : public CWebPane {
    Q_OBJECT
public:
    explicit CHeaderView(QWidget* parent = nullptr);
    ~CHeaderView() override;
};
