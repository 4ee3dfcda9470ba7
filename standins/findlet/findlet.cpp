// The device search dialog library: a modal dialog listing the devices found, of which the user
// picks some to add; the application's handler decides which are shown and answers the buttons.
//
// The devices found come from the text file named by QVR_FINDLET_STATE, read on every call, one
// instruction a line:
//   device <XML>        a device found, described by a "device" element
//   typed [<address>]   the user asks to add by address: with the field empty, or with the address
//                       of a device, which is asked over SNMP (the request's community) for its
//                       name (sysName), model (hrDeviceDescr), identifier (the printer MIB's
//                       IEEE 1284 identifier) and extended identifier (sysDescr), and, where it
//                       has them, its location, serial number and MAC address
//   broadcast           the dialog searches the network: an SNMP broadcast with the request's
//                       community, each answering device asked as a typed address is (the
//                       broadcast goes out from the network namespace QVR_FINDLET_NETNS names, when set)
//   choose <i> <j> ...  the user picks the shown devices of these positions (from 0) and presses Add
// With "choose" lines the dialog is driven by them and closes after the last; without, it waits for
// the user, whose Add adds the chosen devices, or with none chosen the device at the typed address
// (asked on a thread of its own, the dialog answering meanwhile). Each call is appended to "<state
// file>.calls": "language <code>", "request <text>", "filter <position> <verdict>" per device, "init
// <answer>", "event <name> <verdict> <handled>".
#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "devicelist/IAppHandler.h"
#include "plat/text.h"
#include "snmp/OctetString.h"
#include "snmp/SNMPManager.h"
#include "snmp/Target.h"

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

// The XML text with the five markup characters escaped.
std::wstring escaped(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text) {
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'"':
            out += L"&quot;";
            break;
        case L'\'':
            out += L"&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One get of the objects at the address; true with their texts when the device answered them all.
// An octet string of the hexadecimal object comes as its bytes' hexadecimal digits.
bool getTexts(const std::string& address, const std::string& community, const std::vector<const char*>& oids,
              std::vector<std::wstring>& texts, const char* hexOid = nullptr)
{
    snmp::Target target(snmp::IPAddress(address.c_str()));
    target.setReadCommunity(community.c_str());
    target.setTimeout(1);
    target.setRetryCount(0);
    snmp::ReqRespPDU pdu;
    for (const char* oid : oids)
        pdu.addVarBind(snmp::VarBind(snmp::OID(oid)));
    snmp::SNMPManager manager;
    if (manager.get(pdu, target) != 0 || pdu.getVarBindCount() != static_cast<int>(oids.size()))
        return false;
    texts.clear();
    for (std::size_t i = 0; i < oids.size(); ++i) {
        const snmp::SNMPDataType* value = pdu.getVarBind(static_cast<unsigned>(i)).getValue();
        std::string text = value ? value->toString() : "";
        if (value != nullptr && hexOid != nullptr && std::string(oids[i]) == hexOid &&
            value->getDataType() == snmp::SNMP_DT_OCTETSTRING) {
            const char* hex = static_cast<const snmp::OctetString*>(value)->toHexString();
            text = hex ? hex : "";
        }
        texts.push_back(plat::fromUtf8(text));
    }
    return true;
}

// The device at the address as a "device" element, from its SNMP answers; empty when it does not
// answer. Its name, model, identifier and extended identifier (sysDescr) are asked together; its
// location, serial number and MAC address each on their own, as a device may lack any of them.
std::wstring askDevice(const std::string& address, const std::string& community)
{
    static const char* const kOids[] = {"1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.25.3.2.1.3.1",
                                        "1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1", "1.3.6.1.2.1.1.1.0"};
    static const wchar_t* const kNames[] = {L"devicename", L"modelname", L"deviceid", L"ext"};
    static const std::pair<const char*, const wchar_t*> kOptional[] = {
        {"1.3.6.1.2.1.1.6.0", L"location"},
        {"1.3.6.1.2.1.43.5.1.1.17.1", L"serialnumber"},
        {"1.3.6.1.2.1.2.2.1.6.1", L"macaddress"}};
    snmp::SNMPStartup();
    std::wstring xml;
    std::vector<std::wstring> texts;
    if (getTexts(address, community, std::vector<const char*>(std::begin(kOids), std::end(kOids)), texts)) {
        xml = L"<device><ipaddress>" + escaped(plat::fromUtf8(address)) + L"</ipaddress>";
        for (std::size_t i = 0; i < texts.size(); ++i)
            xml += L"<" + std::wstring(kNames[i]) + L">" + escaped(texts[i]) + L"</" + kNames[i] + L">";
        for (const auto& [oid, name] : kOptional) {
            std::vector<std::wstring> one;
            if (getTexts(address, community, {oid}, one, "1.3.6.1.2.1.2.2.1.6.1"))
                xml += L"<" + std::wstring(name) + L">" + escaped(one[0]) + L"</" + name + L">";
        }
        xml += L"</device>";
    }
    snmp::SNMPCleanup();
    return xml;
}

// Moves the calling thread into the network namespace QVR_FINDLET_NETNS names; true when none is
// named or it was joined.
bool joinSearchNamespace()
{
    const char* ns = std::getenv("QVR_FINDLET_NETNS");
    if (ns == nullptr)
        return true;
    const int fd = ::open(ns, O_RDONLY | O_CLOEXEC);
    const bool joined = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0)
        ::close(fd);
    return joined;
}

// The devices that answer a broadcast of the four objects, as "device" elements; the broadcast runs
// on a thread of its own, in the network namespace the environment names when it names one.
std::vector<std::wstring> broadcastSearch(const std::string& community)
{
    std::vector<std::string> senders;
    std::thread worker([&] {
        if (!joinSearchNamespace())
            return;
        snmp::SNMPStartup();
        {
            snmp::ReqRespPDU pdu;
            pdu.addVarBind(snmp::VarBind(snmp::OID("1.3.6.1.2.1.1.5.0")));
            snmp::SNMPManager manager;
            manager.broadcast(
                pdu, community.c_str(),
                [&](snmp::ReqRespPDU&, snmp::NetworkAddress* from) {
                    if (from != nullptr && from->getValue() != nullptr)
                        senders.emplace_back(from->getValue());
                },
                nullptr);
        }
        snmp::SNMPCleanup();
    });
    worker.join();
    std::vector<std::wstring> devices;
    std::sort(senders.begin(), senders.end());
    senders.erase(std::unique(senders.begin(), senders.end()), senders.end());
    for (const std::string& sender : senders) {
        std::thread ask([&] {
            if (!joinSearchNamespace())
                return;
            std::wstring xml = askDevice(sender, community);
            if (!xml.empty())
                devices.push_back(xml);
        });
        ask.join();
    }
    return devices;
}

// The request's SNMP community; "public" without one.
std::string communityOf(const std::wstring& request)
{
    const std::wstring open = L"<snmp_community_key>";
    std::size_t at = request.find(open);
    std::size_t end = at == std::wstring::npos ? at : request.find(L"</snmp_community_key>", at);
    if (end == std::wstring::npos)
        return "public";
    std::wstring text = request.substr(at + open.size(), end - at - open.size());
    for (auto [entity, c] :
         {std::pair{L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&apos;", L'\''}, {L"&amp;", L'&'}})
        for (std::size_t p = text.find(entity); p != std::wstring::npos; p = text.find(entity, p + 1))
            text.replace(p, std::wcslen(entity), 1, c);
    return plat::toUtf8(text);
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
        add_ = new QPushButton("Add", this);
        add_->setObjectName("addbtn");
        row->addWidget(add_);
        layout->addLayout(row);
        status_ = new QLabel(this);
        status_->setObjectName("status");
        layout->addWidget(status_);
        connect(add_, &QPushButton::clicked, this, [this] { Pressed(); });
        resize(420, 300);
    }
    // A search of a typed address still running ends before the dialog goes.
    ~SearchDialog() override
    {
        if (asking_.joinable())
            asking_.join();
    }

    // Lists a found device that the handler shows; true when it is shown.
    bool Found(const std::wstring& xml, int position)
    {
        const int verdict = handler_->DeviceFilter(xml.c_str(), nullptr);
        logLine("filter " + std::to_string(position) + " " + std::to_string(verdict));
        if (verdict == 1) {
            shown_.push_back(xml);
            list_->addItem(field(xml, L"devicename") + "  " + field(xml, L"ipaddress"));
        }
        return verdict == 1;
    }
    // The user asks to add the typed address: the field empty, or a device found there.
    void Typed(const std::string& address, const std::string& community, int position)
    {
        address_->setText(QString::fromStdString(address));
        if (address.empty()) {
            raise(L"iptext1.onempty", L"");
            return;
        }
        const std::wstring xml = askDevice(address, community);
        logLine("typed " + address + (xml.empty() ? " silent" : " answered"));
        if (!xml.empty())
            Found(xml, position);
    }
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
    // The community and the next position of the devices the user's typed addresses find.
    void SetSearch(const std::string& community, int position)
    {
        community_ = community;
        position_ = position;
    }

private:
    // The user's Add: the chosen devices; with none chosen, the device at the typed address, asked
    // on a thread whose answer comes back to the dialog's thread.
    void Pressed()
    {
        if (!list_->selectedItems().isEmpty()) {
            Add();
            return;
        }
        const std::string address = address_->text().trimmed().toStdString();
        if (address.empty()) {
            raise(L"iptext1.onempty", L"");
            return;
        }
        if (asking_.joinable())
            asking_.join();
        add_->setEnabled(false);
        status_->setText("Searching " + QString::fromStdString(address) + " ...");
        asking_ = std::thread([this, address, community = community_] {
            std::wstring xml = askDevice(address, community);
            {
                std::lock_guard<std::mutex> l(answerLock_);
                answer_.emplace(address, std::move(xml));
            }
            QCoreApplication::postEvent(this, new QEvent(kAnswered));
        });
    }
    // The typed address's answer waits under the dialog's own lock; the posted event only wakes the
    // dialog, so nothing the worker made is handed over through Qt's queue.
    bool event(QEvent* e) override
    {
        if (e->type() != kAnswered)
            return QDialog::event(e);
        std::optional<std::pair<std::string, std::wstring>> answer;
        {
            std::lock_guard<std::mutex> l(answerLock_);
            answer.swap(answer_);
        }
        if (answer)
            Answered(answer->first, answer->second);
        return true;
    }
    // The typed address's answer: a device the handler shows is chosen and added.
    void Answered(const std::string& address, const std::wstring& xml)
    {
        add_->setEnabled(true);
        logLine("typed " + address + (xml.empty() ? " silent" : " answered"));
        if (xml.empty()) {
            status_->setText("No device answers at " + QString::fromStdString(address) + ".");
            return;
        }
        if (!Found(xml, position_++)) {
            status_->setText("The device at " + QString::fromStdString(address) +
                             " is listed already or not supported.");
            return;
        }
        status_->clear();
        list_->clearSelection();
        list_->item(list_->count() - 1)->setSelected(true);
        Add();
    }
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
    QPushButton* add_;
    QLabel* status_;
    std::thread asking_;
    static constexpr QEvent::Type kAnswered = static_cast<QEvent::Type>(QEvent::User + 1);
    std::mutex answerLock_;
    std::optional<std::pair<std::string, std::wstring>> answer_; // the typed address and its answer
    std::vector<std::wstring> shown_;
    std::wstring reply_;
    std::string community_ = "public";
    int position_ = 0;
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
    const std::string community = communityOf(request ? request : L"");
    int position = 0;
    for (const std::string& line : stateLines()) {
        if (line.rfind("device ", 0) == 0) {
            dialog.Found(plat::fromUtf8(line.substr(7)), position++);
        } else if (line == "broadcast") {
            for (const std::wstring& xml : broadcastSearch(community))
                dialog.Found(xml, position++);
        } else if (line.rfind("typed", 0) == 0) {
            dialog.Typed(line.size() > 6 ? line.substr(6) : std::string(), community, position++);
        } else if (line.rfind("choose", 0) == 0) {
            std::istringstream in(line.substr(6));
            std::vector<int> picks;
            for (int p; in >> p;)
                picks.push_back(p);
            choices.push_back(picks);
        }
    }
    if (choices.empty()) {
        dialog.SetSearch(community, position);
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
