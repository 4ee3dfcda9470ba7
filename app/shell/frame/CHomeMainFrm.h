// The home interface's frame (mode 2), for now one screen pane on the home page.
#pragma once

#include <QMainWindow>

class CRightView;

class CHomeMainFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit CHomeMainFrm(QWidget* parent = nullptr);

    // The screen pane; null when the program runs without the bridge.
    CRightView* View() const { return m_view; }

    static constexpr const wchar_t* kHomePage = L"home.html";

protected:
    void showEvent(QShowEvent* event) override;

private:
    CRightView* m_view = nullptr;
};
