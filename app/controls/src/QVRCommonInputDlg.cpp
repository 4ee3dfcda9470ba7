#include "controls/QVRCommonInputDlg.h"

#include "controls/DialogData.h"
#include "controls/DialogHook.h"

#include "plat/text.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// A length field: its number, 99 when absent or empty, 0 when not a number.
int lengthOf(const std::wstring& text)
{
    if (text.empty())
        return 99;
    try {
        return std::max(0, std::stoi(text));
    } catch (...) {
        return 0;
    }
}

// A label, or its default when absent.
QString labelOr(const std::wstring& text, const char* fallback)
{
    return text.empty() ? QString::fromLatin1(fallback) : QString::fromStdWString(text);
}

} // namespace

QVRCommonInputDlg::QVRCommonInputDlg(const std::wstring& dialogData, QWidget* parent) : QDialog(parent)
{
    DialogData data(dialogData);
    setWindowTitle(QString::fromStdWString(data.Get("/dlgdata/title")));
    auto* form = new QFormLayout;
    field1_ = new QLineEdit(QString::fromStdWString(data.Get("/dlgdata/value1")), this);
    field1_->setMaxLength(lengthOf(data.Get("/dlgdata/maxlength1")));
    form->addRow(labelOr(data.Get("/dlgdata/static1"), "Input 1:"), field1_);
    if (data.Get("/dlgdata/mode") == L"2") {
        field2_ = new QLineEdit(QString::fromStdWString(data.Get("/dlgdata/value2")), this);
        field2_->setMaxLength(lengthOf(data.Get("/dlgdata/maxlength2")));
        form->addRow(labelOr(data.Get("/dlgdata/static2"), "Input 2:"), field2_);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    AddOkCancel(*this, layout);
}

// The typed values may be secrets: the result is overwritten.
QVRCommonInputDlg::~QVRCommonInputDlg()
{
    std::fill(result_.begin(), result_.end(), L'\0');
}

// Builds the result text from the fields.
bool QVRCommonInputDlg::TakeFields()
{
    std::wstring value1 = field1_->text().toStdWString();
    if (plat::trim(value1, L" \t").empty())
        return false;
    result_ = L"<result><value1>" + value1 + L"</value1>";
    if (field2_ != nullptr)
        result_ += L"<value2>" + field2_->text().toStdWString() + L"</value2>";
    result_ += L"</result>";
    return true;
}

// Ends with OK once the fields are taken.
void QVRCommonInputDlg::accept()
{
    if (TakeFields())
        QDialog::accept();
}

// Runs the dialog; Cancel empties the result.
int QVRCommonInputDlg::DoModal()
{
    int result = DialogHook<QVRCommonInputDlg>::Run(*this);
    if (result != 1)
        result_.clear();
    return result;
}
