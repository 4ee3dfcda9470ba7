// The recipient list.
#include "CFaxRcpListView.h"

#include "FaxDialogsText.h"

#include <faxcommon/FaxNumbers.h>

#include <vector>

CFaxRcpListView::CFaxRcpListView(QWidget* parent) : CLVEditable(parent)
{
    setShowGrid(true);
}

void CFaxRcpListView::InitColumns()
{
    InsertColumn(0, QString::fromStdWString(DlgText(221)), 200);
    SetColumnType(0, 3);
}

void CFaxRcpListView::LoadNumbers(const wchar_t* numbers)
{
    const std::vector<std::wstring> list = ParseNumberList(numbers);
    setRowCount(0);
    for (const std::wstring& n : list)
        AddNumber(n);
}

void CFaxRcpListView::SaveNumbers(wchar_t* buffer, std::size_t capacity) const
{
    std::vector<std::wstring> numbers;
    for (int r = 0; r < rowCount(); ++r) {
        const QTableWidgetItem* cell = item(r, 0);
        std::wstring text = cell ? cell->text().toStdWString() : std::wstring();
        if (text.size() > 259)
            text.resize(259);
        numbers.push_back(std::move(text));
    }
    WriteNumberList(numbers, buffer, capacity);
}

void CFaxRcpListView::AddNumber(const std::wstring& text)
{
    const int r = rowCount();
    insertRow(r);
    setItem(r, 0, new QTableWidgetItem(QString::fromStdWString(text)));
}
