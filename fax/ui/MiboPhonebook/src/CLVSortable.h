// A list with in-place editing that also sorts by a column with a mark in the column's header,
// numbers its rows in the first column and fits its columns to its width. Each row carries a
// 32-bit item value (the entry's id), kept with the row's first cell.
#pragma once
#include "faxcommon/CLVEditable.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <numeric>
#include <string>
#include <vector>

template <class T> class CLVSortable : public T {
public:
    // Sort states: 0 none, 1/2 column 0 up/down, 3/4 column 1, 5/6 column 2; 7 re-applies the stored one.
    explicit CLVSortable(QWidget* parent = nullptr) : T(parent)
    {
        this->horizontalHeader()->setMinimumSectionSize(10);
    }

    // Stores the state (7 keeps the stored one), marks the sorted column's header and sorts the rows;
    // 0 for a state above 7, else 1.
    int SetSortState(std::uint16_t state)
    {
        if (state > 7)
            return 0;
        if (state != 7)
            sortState_ = state;
        QHeaderView* header = this->horizontalHeader();
        if (sortState_ == 0) {
            header->setSortIndicatorShown(false);
            return 1;
        }
        const int column = SortColumn();
        header->setSortIndicator(column, Direction() > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
        header->setSortIndicatorShown(true);
        SortRows();
        return 1;
    }
    std::uint16_t SortState() const { return sortState_; }

    // Numbers the rows in the first column: 1 up to n, or n down to 1 while sorted by it descending.
    void Renumber()
    {
        const int n = this->rowCount();
        for (int r = n - 1; r >= 0; --r)
            SetCellText(r, 0, QString::number(sortState_ == 2 ? n - r : r + 1));
    }

    // Narrows the columns, the last first and none below 10 pixels, until they end 10 pixels before
    // the list's right edge; columns never grow.
    void FitColumns()
    {
        const int w = this->width();
        std::vector<int> old(this->columnCount()), fit(old.size());
        int sum = 0;
        for (std::size_t j = 0; j < old.size(); ++j) {
            old[j] = this->columnWidth(static_cast<int>(j));
            fit[j] = std::max(old[j], 10);
            sum += fit[j];
        }
        int excess = sum - w + 10;
        for (std::size_t j = fit.size(); j-- > 0 && excess > 0;) {
            const int reduced = std::max(fit[j] - excess, 10);
            if (reduced < fit[j]) {
                excess -= fit[j] - reduced;
                fit[j] = reduced;
            }
        }
        for (std::size_t j = 0; j < fit.size(); ++j)
            if (fit[j] != old[j])
                this->setColumnWidth(static_cast<int>(j), fit[j]);
    }

    // The row's item value (0 when the row has none) and the first row carrying a value (-1: none).
    std::int32_t ItemData(int row) const
    {
        const QTableWidgetItem* cell = this->item(row, 0);
        return cell ? cell->data(Qt::UserRole).toInt() : 0;
    }
    void SetItemData(int row, std::int32_t value) { Cell(row, 0)->setData(Qt::UserRole, value); }
    int FindItem(std::int32_t value) const
    {
        for (int r = 0; r < this->rowCount(); ++r) {
            const QTableWidgetItem* cell = this->item(r, 0);
            if (cell && cell->data(Qt::UserRole).toInt() == value)
                return r;
        }
        return -1;
    }
    // A cell's text, and writing it.
    QString CellText(int row, int column) const
    {
        const QTableWidgetItem* cell = this->item(row, column);
        return cell ? cell->text() : QString();
    }
    void SetCellText(int row, int column, const QString& text) { Cell(row, column)->setText(text); }

    // The comparison of two rows by the sort state: rows with a negative value first when
    // ascending; column 0 by the numbers of its texts, columns 1 and 2 by UTF-16 code units.
    int CompareItems(int row1, int row2) const
    {
        const int direction = Direction();
        if (ItemData(row1) < 0)
            return -direction;
        if (ItemData(row2) < 0)
            return direction;
        const int column = SortColumn();
        const QString a = CellText(row1, column), b = CellText(row2, column);
        if (column == 0) {
            const long x = std::wcstol(a.toStdWString().c_str(), nullptr, 10);
            const long y = std::wcstol(b.toStdWString().c_str(), nullptr, 10);
            return x > y ? direction : x < y ? -direction : 0;
        }
        const int c = QString::compare(a, b, Qt::CaseSensitive);
        return direction * (c < 0 ? -1 : c > 0 ? 1 : 0);
    }

private:
    // The cell, made when missing.
    QTableWidgetItem* Cell(int row, int column)
    {
        QTableWidgetItem* cell = this->item(row, column);
        if (!cell) {
            cell = new QTableWidgetItem;
            cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
            this->setItem(row, column, cell);
        }
        return cell;
    }
    int SortColumn() const { return sortState_ == 0 ? 0 : (sortState_ - 1) / 2; }
    int Direction() const { return sortState_ == 0 || sortState_ % 2 == 1 ? 1 : -1; }

    // Puts the rows in the order of CompareItems; each row keeps its cells, selection and focus.
    void SortRows()
    {
        const int rows = this->rowCount(), columns = this->columnCount();
        std::vector<int> order(rows);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return CompareItems(a, b) < 0; });
        if (std::is_sorted(order.begin(), order.end()))
            return;
        QItemSelectionModel* selection = this->selectionModel();
        const int current = this->currentRow();
        std::vector<bool> selected(rows);
        for (int r = 0; r < rows; ++r)
            selected[r] = selection->isRowSelected(r, QModelIndex());
        std::vector<std::vector<QTableWidgetItem*>> cells(rows, std::vector<QTableWidgetItem*>(columns));
        QSignalBlocker quiet(selection);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                cells[r][c] = this->takeItem(r, c);
        selection->clearSelection();
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c)
                this->setItem(r, c, cells[order[r]][c]);
            if (selected[order[r]])
                selection->select(this->model()->index(r, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
            if (order[r] == current)
                selection->setCurrentIndex(this->model()->index(r, std::max(this->currentColumn(), 0)),
                                           QItemSelectionModel::NoUpdate);
        }
    }

    std::uint16_t sortState_ = 0;
};
