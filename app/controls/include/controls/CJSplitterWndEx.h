// The main frame's splitter: grey bars, a lock that keeps them still, and a drag band of
// x = 221..355 in its own coordinates.
#pragma once

#include <QPoint>
#include <QSplitter>

namespace QVR::UI {

class CJSplitterWndEx : public QSplitter {
public:
    static constexpr int kBandLow = 220;  // moves at or left of this are dropped
    static constexpr int kBandHigh = 356; // moves at or right of this are dropped

    explicit CJSplitterWndEx(Qt::Orientation orientation, QWidget* parent = nullptr);

    // 1 locks the bars, 0 frees them.
    void SetLocked(int locked);
    int IsLocked() const { return m_locked; }
    // True when a drag move at this point (splitter coordinates) is passed on.
    bool PassesMove(const QPoint& point) const;

protected:
    QSplitterHandle* createHandle() override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_locked = 0;
};

} // namespace QVR::UI
