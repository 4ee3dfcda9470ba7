// The device search dialog library: a modal dialog listing the devices found, of which the user
// picks some to add; the application's handler decides which are shown and answers the buttons.
//
// The devices found come from the text file named by QVR_FINDLET_STATE, read on every call, one
// instruction a line:
//   device <XML>        a device found, described by a "device" element
//   typed               the user asks to add by address with the address field empty
//   choose <i> <j> ...  the user picks the shown devices of these positions (from 0) and presses Add
// With "choose" lines the dialog is driven by them and closes after the last; without, it waits for
// the user. Each call is appended to "<state file>.calls": "language <code>", "request <text>",
// "filter <position> <verdict>" per device, "init <answer>", "event <name> <verdict> <handled>".
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "devicelist/IAppHandler.h"
#include "plat/text.h"

namespace {

constexpr int kGoOn = 6;

// The state file's path, empty when none is set.
std::string statePath()
{
    const char* p = std::getenv("QVR_FINDLET_STATE");
    return p ? std::string(p) : std::string();
}

// Appends a line to the call log.
void logLine(const std::string& line)
{
    const std::string path = statePath();
    if (!path.empty())
        std::ofstream(path + ".calls", std::ios::app) << line << '\n';
}

// The state file's lines.
std::vector<std::string> stateLines()
{
    std::vector<std::string> lines;
    std::ifstream in(statePath());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The text of the first element of the name in the device's text; empty when there is none.
QString field(const std::wstring& xml, const std::wstring& name)
{
    const std::wstring open = L"<" + name + L">";
    std::size_t at = xml.find(open);
    if (at == std::wstring::npos)
        return {};
    at += open.size();
    std::size_t end = xml.find(L"</" + name + L">", at);
    return end == std::wstring::npos ? QString() : QString::fromStdWString(xml.substr(at, end - at));
}

// The search dialog: the shown devices, the address field and the Add button.
class SearchDialog : public QDialog {
public:
    SearchDialog(QWidget* parent, IAppHandler* handler) : QDialog(parent), handler_(handler)
    {
        setObjectName("FindletDialog");
        setWindowTitle("Device Search");
        auto* layout = new QVBoxLayout(this);
        list_ = new QListWidget(this);
        list_->setObjectName("devices");
        list_->setSelectionMode(QAbstractItemView::MultiSelection);
        layout->addWidget(list_);
        auto* row = new QHBoxLayout;
        address_ = new QLineEdit(this);
        address_->setObjectName("iptext1");
        row->addWidget(address_);
        auto* add = new QPushButton("Add", this);
        add->setObjectName("addbtn");
        row->addWidget(add);
        layout->addLayout(row);
        connect(add, &QPushButton::clicked, this, [this] { Add(); });
        resize(420, 300);
    }

    // Lists a found device that the handler shows.
    void Found(const std::wstring& xml, int position)
    {
        const int verdict = handler_->DeviceFilter(xml.c_str(), nullptr);
        logLine("filter " + std::to_string(position) + " " + std::to_string(verdict));
        if (verdict == 1) {
            shown_.push_back(xml);
            list_->addItem(field(xml, L"devicename") + "  " + field(xml, L"ipaddress"));
        }
    }
    // The user asks to add by address with the field empty.
    void TypedEmpty() { raise(L"iptext1.onempty", L""); }
    // Picks the shown devices of the positions and presses Add.
    void Choose(const std::vector<int>& positions)
    {
        list_->clearSelection();
        for (int p : positions)
            if (p >= 0 && p < list_->count())
                list_->item(p)->setSelected(true);
        Add();
    }
    const std::wstring& Reply() const { return reply_; }

private:
    // The chosen devices' document, handed to the handler; closes on its go-on.
    void Add()
    {
        std::wstring doc = L"<devicelist>";
        for (int i = 0; i < list_->count(); ++i)
            if (list_->item(i)->isSelected())
                doc += shown_[static_cast<std::size_t>(i)];
        doc += L"</devicelist>";
        if (raise(L"addbtn.onclick", doc) == kGoOn) {
            reply_ = doc;
            accept();
        }
    }
    // Hands an event to the handler and logs its answer.
    int raise(const wchar_t* name, const std::wstring& data)
    {
        int handled = -1;
        const int verdict = handler_->OnDialogEvent(name, data.c_str(), nullptr, &handled);
        logLine("event " + plat::toUtf8(name) + " " + std::to_string(verdict) + " " +
                std::to_string(handled));
        return verdict;
    }

    IAppHandler* handler_;
    QListWidget* list_;
    QLineEdit* address_;
    std::vector<std::wstring> shown_;
    std::wstring reply_;
};

} // namespace

extern "C" {

// Shows the search dialog; result 1 with the chosen devices' document when the user added some.
void GetDeviceList_LCode(void* mainWindow, const char* languageCode, const wchar_t* request, int* result,
                         wchar_t** reply, IAppHandler* handler)
{
    if (result == nullptr || reply == nullptr || handler == nullptr || qApp == nullptr)
        return;
    *result = 0;
    *reply = nullptr;
    logLine("language " + std::string(languageCode ? languageCode : ""));
    logLine("request " + plat::toUtf8(request ? request : L""));
    SearchDialog dialog(static_cast<QWidget*>(mainWindow), handler);
    logLine("init " + std::to_string(handler->OnDialogInit(&dialog)));
    std::vector<std::vector<int>> choices;
    bool typedEmpty = false;
    int position = 0;
    for (const std::string& line : stateLines()) {
        if (line.rfind("device ", 0) == 0) {
            dialog.Found(plat::fromUtf8(line.substr(7)), position++);
        } else if (line == "typed") {
            typedEmpty = true;
        } else if (line.rfind("choose", 0) == 0) {
            std::istringstream in(line.substr(6));
            std::vector<int> picks;
            for (int p; in >> p;)
                picks.push_back(p);
            choices.push_back(picks);
        }
    }
    if (typedEmpty)
        dialog.TypedEmpty();
    if (choices.empty()) {
        dialog.exec();
    } else {
        if (const char* shot = std::getenv("QVR_FINDLET_SCREENSHOT"))
            dialog.grab().save(QString::fromUtf8(shot));
        for (const std::vector<int>& picks : choices)
            if (dialog.result() != QDialog::Accepted)
                dialog.Choose(picks);
    }
    if (dialog.result() == QDialog::Accepted) {
        const std::wstring& text = dialog.Reply();
        auto* copy = new wchar_t[text.size() + 1];
        text.copy(copy, text.size());
        copy[text.size()] = L'\0';
        *reply = copy;
        *result = 1;
    }
}

// Frees a reply of GetDeviceList_LCode.
void FreeDeviceList(wchar_t** reply)
{
    if (reply == nullptr)
        return;
    delete[] * reply;
    *reply = nullptr;
}

} // extern "C"
