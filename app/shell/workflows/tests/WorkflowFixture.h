// What the workflow tests share: logic classes that answer and record their page events, a main
// window that records its private messages, and the UI manager with its hooks.
#pragma once

#include "UIManager.h"
#include "controls/CNoPasteEdit.h"
#include "controls/CScanIDDlg.h"
#include "controls/S2PCSingleUserConfirmDlg.h"
#include "devsim/device.h"
#include "qvrtest/devicelogin.h"
#include "qvrtest/home.h"
#include "qvrtest/qtapp.h"
#include "uimanager/ILogicClass.h"
#include "uimanager/MainWindowEvent.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wftest {

// The GUI application of the test process, on the offscreen platform.
inline QApplication& app()
{
    return qvrtest::qtApp("workflow_tests");
}

// One page event as a logic class received it.
struct Event {
    std::wstring control;
    std::wstring event;
    std::wstring data;
};

// A logic class registered under a screen name: records every event and answers from a table of
// "control/event" to result and answer text.
class RecordingLogic : public ILogicClass {
public:
    struct Answer {
        int result = 1;
        std::wstring text;
    };
    std::vector<Event> events;
    std::map<std::wstring, Answer> answers;
    std::vector<std::pair<int, std::wstring>> setupRequests, profileRequests;

    int initLogicClass(IUIManager*) override { return 1; }
    int unInitLogicClass() override { return 1; }
    int OnShow(const wchar_t*, wchar_t*) override { return 1; }
    int OnHide(const wchar_t*, wchar_t*) override { return 1; }
    int OnEvent(const wchar_t* control, const wchar_t* event, const wchar_t* data, wchar_t* result) override
    {
        std::wstring name = event;
        events.push_back({control, name, data != nullptr ? data : L""});
        auto it = answers.find(std::wstring(control) + L"/" + name);
        if (it == answers.end())
            return 1;
        std::wcscpy(result, it->second.text.c_str());
        return it->second.result;
    }
    int HandleSetupRequest(int flag, const wchar_t* text) override
    {
        setupRequests.emplace_back(flag, text);
        return 1;
    }
    int HandleProfileRequest(int flag, const wchar_t* text) override
    {
        profileRequests.emplace_back(flag, text);
        return 1;
    }
    // The events with this control and event name.
    std::vector<Event> of(const std::wstring& control, const std::wstring& event) const
    {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.control == control && e.event == event)
                out.push_back(e);
        return out;
    }
};

// A main window that records the private messages it is sent.
class RecordingWindow : public QWidget {
public:
    struct Message {
        int type;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        std::wstring address; // the text of a show-address message
    };
    std::vector<Message> messages;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() > 1000 && e->type() < 1100) {
            auto* m = static_cast<MainWindowEvent*>(e);
            Message r{e->type(), m->WParam(), m->LParam(), {}};
            if (e->type() == UIManager::kShowAddressEvent && m->LParam() != 0)
                r.address = *reinterpret_cast<const std::wstring*>(m->LParam());
            messages.push_back(r);
            return true;
        }
        return QWidget::event(e);
    }
};

// Text for an XML attribute value.
inline std::string attr(const std::string& s)
{
    std::string out;
    for (char c : s)
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '"' ? "&quot;" : std::string(1, c);
    return out;
}

// The documents the device took with valid credentials on the registration path, in order.
inline std::vector<std::string> acceptedPosts(devsim::Device& device)
{
    std::vector<std::string> out;
    for (const auto& r : device.records().httpTo("/QVR/ScanFaxToPC.cgi"))
        if (r.credentialsValid && !r.parts.empty())
            out.push_back(r.parts[0].content);
    return out;
}

// The UI manager with recorded message boxes, a tab bar and the main window.
class WorkflowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ui = UIManager::Instance();
        ui->SetMessageBoxTestHook([this](const std::wstring& text, unsigned type) {
            boxes.push_back({text, type});
            return boxAnswer;
        });
        ui->SetTabBar({[this] { return currentTab; },
                       [this](int tab, int flag) {
                           selected.emplace_back(tab, flag);
                           return 1;
                       }});
        window = std::make_unique<RecordingWindow>();
        ui->SetMainWindow(window.get());
    }
    void TearDown() override
    {
        for (const std::wstring& name : registered)
            ui->UnRegisterLogicClass(name.c_str());
        ui->SetMessageBoxTestHook(nullptr);
        CScanIDDlg::SetTestHook(nullptr);
        S2PCSingleUserConfirmDlg::SetTestHook(nullptr);
        ui->SetTabBar({});
        ui->SetMainWindow(nullptr);
        ui->ClearSelectedDevice();
    }
    // Starts the UI manager over a program folder with a page layout, so it publishes its login
    // manager; no proxy stands between the tests and their devices.
    void StartUIManager()
    {
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
        std::filesystem::path program = qvrtest::currentHome().root() / "program";
        std::filesystem::create_directories(program / "HTML Layouts");
        std::ofstream(program / "HTML Layouts" / "index.html") << "page";
        ui->SetProgramFolder(program);
        ASSERT_EQ(ui->Initialize(0), 1);
    }
    // Ends what StartUIManager started, with the stored log-ins.
    void StopUIManager()
    {
        qvrtest::ClearDeviceLogins();
        ui->UnInitialize(0);
        ui->SetProgramFolder({});
    }
    // The single-user confirmation clicks "Use this device" and keeps each message it showed.
    void ConfirmSingleUser(std::vector<std::wstring>& messages)
    {
        S2PCSingleUserConfirmDlg::SetTestHook([&messages](S2PCSingleUserConfirmDlg& d) {
            messages.push_back(d.Message()->text().toStdWString());
            d.UseButton()->click();
        });
    }
    // The Scan ID dialog types the scan ID and clicks OK, or Cancel for an empty one.
    void TypeScanId(const QString& scanId, int* shown = nullptr)
    {
        CScanIDDlg::SetTestHook([this, scanId, shown](CScanIDDlg& d) {
            if (shown != nullptr)
                ++*shown;
            EXPECT_EQ(ui->IsModalDlgShown(), 1);
            if (scanId.isEmpty()) {
                d.CancelButton()->click();
                return;
            }
            d.ScanIdField()->setText(scanId);
            d.OkButton()->click();
        });
    }
    // Registers a recording logic class under the screen name.
    RecordingLogic& logic(const std::wstring& name)
    {
        RecordingLogic& l = logics[name];
        ui->RegisterLogicClass(name.c_str(), &l);
        registered.push_back(name);
        return l;
    }

    struct Box {
        std::wstring text;
        unsigned type;
    };
    UIManager* ui = nullptr;
    std::unique_ptr<RecordingWindow> window;
    std::map<std::wstring, RecordingLogic> logics;
    std::vector<std::wstring> registered;
    std::vector<Box> boxes;
    int boxAnswer = UIManager::kIdOk;
    int currentTab = 1;
    std::vector<std::pair<int, int>> selected;
};

} // namespace wftest
