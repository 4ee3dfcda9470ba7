// Switching between the tree and the icon view with the marks carried across, and the placement of
// the pane's controls for its size.
#include "devicelist/CDemoPrinterListView.h"

#include "devicelist/DeviceList.h"

#include "controls/CQVRImageButton.h"
#include "plat/trace.h"

#include <QFrame>
#include <QResizeEvent>

// Shows the icon view with the tree's marks.
void CDemoPrinterListView::OnBnClickedIconView()
{
    m_btnIconView->setEnabled(false);
    m_btnTreeView->setEnabled(m_bStatusPassDone);
    m_treePrinterList->hide();
    bool off = false;
    ScanLvItems(SelectItems, nullptr, nullptr, &off);
    SetMultipleSelectionIdsInListView(GetMultipleSelectionIdsFromTreeView());
    m_printerListLv->show();
    m_printerListLv->update();
}

// Shows the tree with the icon view's marks.
void CDemoPrinterListView::OnBnClickedTreeView()
{
    m_btnIconView->setEnabled(true);
    m_btnTreeView->setEnabled(false);
    m_printerListLv->hide();
    bool off = false;
    ScanTreeItems(SelectItems, nullptr, nullptr, &off);
    SetMultipleSelectionIdsInTreeView(GetMultipleSelectionIdsFromListView());
    m_treePrinterList->show();
    m_treePrinterList->update();
}

// The icon view's marked devices in list order, active ones first.
std::vector<int> CDemoPrinterListView::GetMultipleSelectionIdsFromListView()
{
    refreshCopies();
    std::vector<int> ids;
    for (const std::vector<PrinterInfo>* list : {&m_activeDevices, &m_inactiveDevices})
        for (const PrinterInfo& e : *list)
            if (IsMarked(GetLvViewItemHavingUniqueID(e.uniqueid)))
                ids.push_back(e.uniqueid);
    plat::trace("multipleId = '" + std::to_string(ids.size()));
    return ids;
}

// The tree's marked devices in list order, active ones first.
std::vector<int> CDemoPrinterListView::GetMultipleSelectionIdsFromTreeView()
{
    refreshCopies();
    std::vector<int> ids;
    for (const std::vector<PrinterInfo>* list : {&m_activeDevices, &m_inactiveDevices})
        for (const PrinterInfo& e : *list)
            if (IsMarked(GetTvViewItemHavingUniqueID(e.uniqueid)))
                ids.push_back(e.uniqueid);
    plat::trace("multipleId = '" + std::to_string(ids.size()));
    return ids;
}

// Marks the devices' tree items.
void CDemoPrinterListView::SetMultipleSelectionIdsInTreeView(const std::vector<int>& ids)
{
    for (int id : ids)
        SetMarked(GetTvViewItemHavingUniqueID(id), true);
    plat::trace("multipleId = '" + std::to_string(ids.size()));
}

// Marks the devices' icon-view items.
void CDemoPrinterListView::SetMultipleSelectionIdsInListView(const std::vector<int>& ids)
{
    for (int id : ids)
        SetMarked(GetLvViewItemHavingUniqueID(id), true);
    plat::trace("multipleId = '" + std::to_string(ids.size()));
}

// Lays the controls out for the new size.
void CDemoPrinterListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutControls();
}

// The text the "Quick links" label shows.
QString CDemoPrinterListView::QuickLinksShown() const
{
    return m_quickLinks->text();
}

// Switches and Refresh at the right edge, the direct functions in equal slots along the bottom, the
// "Quick links" label above them (its text cut to fit) and the lists above that.
void CDemoPrinterListView::LayoutControls()
{
    const QRect client = rect();
    auto moveRight = [](QWidget* w, int right) { w->move(right - w->width(), w->y()); };
    moveRight(m_btnIconView, client.right() + 1 - 5);
    moveRight(m_btnTreeView, m_btnIconView->x() + 4);
    moveRight(m_btnRefresh, client.right() + 1 - 3);
    m_header->setGeometry(m_header->x(), m_header->y(), client.right() + 1 - m_header->x(),
                          m_header->height());

    std::vector<CQVRImageButton*> buttons{m_btnScan, m_btnFax};
    std::vector<QFrame*> separators{nullptr, m_sepScanFax};
    if (m_bHuelEnabled) {
        buttons.push_back(m_btnHuel);
        separators.push_back(m_sepHuel);
    }
    if (m_bPyloEnabled) {
        buttons.push_back(m_btnPylo);
        separators.push_back(m_sepPylo);
    }
    const int n = static_cast<int>(buttons.size());
    const int slot = client.width() / n;
    const int sepWidth = m_sepScanFax->width();
    int buttonTop = client.bottom() + 1;
    for (int k = 0; k < n; ++k) {
        CQVRImageButton* b = buttons[static_cast<std::size_t>(k)];
        const int top = client.bottom() + 1 - 8 - b->height();
        b->move(k * slot + ((sepWidth / 2 + slot) - b->width()) / 2, top);
        buttonTop = std::min(buttonTop, top);
        if (QFrame* sep = separators[static_cast<std::size_t>(k)])
            sep->move(k * slot - sep->width() / 2, top + (b->height() - sep->height()) / 2);
    }
    const int linksBottom = buttonTop - 4;
    m_quickLinks->setGeometry(m_quickLinks->x(), linksBottom - m_quickLinks->height(),
                              client.right() + 1 - 3 - m_quickLinks->x(), m_quickLinks->height());
    for (QTreeWidget* c : {m_treePrinterList, m_printerListLv})
        c->setGeometry(c->x(), c->y(), std::max(1, client.right() + 1 - 3 - c->x()),
                       std::max(1, m_quickLinks->y() - c->y()));
    const int headerBottom = m_header->geometry().bottom() + 1;
    m_frameRight->setGeometry(client.right() + 1 + 1 - 4, headerBottom, 4,
                              client.bottom() + 1 - headerBottom);
    QRect left(m_frameLeft->x(), headerBottom, m_frameLeft->width(), client.bottom() + 1 - headerBottom);
    if (left.left() > 0)
        left = QRect(0, headerBottom, 20, left.height());
    m_frameLeft->setGeometry(left);
    m_frameBottom->setGeometry(m_frameBottom->x(), client.bottom() + 1 + 2 - 6,
                               client.right() + 1 - m_frameBottom->x(), 6);

    // The label's text, cut with "..." when it is wider than the label.
    const int w = std::max(1, static_cast<int>(m_headerCharWidth * 0.95));
    const int labelWidth = m_quickLinks->width();
    auto cut = [&](const QString& text) {
        return text.left(std::max(0, labelWidth / w - 3)) + QStringLiteral("...");
    };
    const QString shown = m_quickLinks->text();
    if (shown.size() * w > labelWidth + 4)
        m_quickLinks->setText(cut(shown));
    else if (m_quickLinksText.size() * w > labelWidth + 4)
        m_quickLinks->setText(cut(m_quickLinksText));
    else
        m_quickLinks->setText(m_quickLinksText);
}
