// The device-settings log-in dialog: shows which device asks (its address and SNMP location) and
// stores the ID and password typed for it as the device's log-in (credential kind 0).
//
// The location is read by a worker (sysLocation, up to 4 tries of one second); the dialog shows
// it when the answer comes (taken on the GUI thread from under a lock), and stops and joins the
// worker when it goes away.
#pragma once

#include "controls/UserHook.h"
#include "credentials/CredentialRecord.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class CDevSettingLoginDlg : public QDialog {
public:
    static constexpr int IDD = 474;
    static constexpr int kFieldChars = 100;
    static constexpr int kLocationPixels = 168;
    static constexpr int kLocationTries = 4;

    // `deviceKey` is the address of the device that asks; empty: the selected device.
    explicit CDevSettingLoginDlg(QWidget* parent = nullptr, const std::wstring& deviceKey = {});
    ~CDevSettingLoginDlg() override;

    // Initialises and runs the dialog (or its test hook): 1 after "Login", 2 after Cancel.
    int DoModal();

    // After "Login": what was typed. The dialog stores nothing: the opener keeps a log-in once the
    // device took it.
    const std::wstring& UserId() const { return userId_; }
    const std::wstring& Password() const { return password_; }

    // The controls, by their ids 1117, 1120, 1122, 1123 and the buttons 1 and 2.
    QLabel* IpField() const { return ip_; }
    QLabel* LocationField() const { return location_; }
    QLineEdit* IdField() const { return id_; }
    QLineEdit* PasswordField() const { return passwordField_; }
    QPushButton* LoginButton() const { return login_; }
    QPushButton* CancelButton() const { return cancel_; }
    // Processes events until the location query has ended or `ms` passed; true when it ended.
    bool WaitForLocation(int ms);

    // The location as shown: its first 168 / W characters and "..." when W x length > 168.
    static std::wstring FitLocation(const std::wstring& location, int maxCharWidth);
    // The device's sysLocation over SNMP (4 tries, one second each, stopped early when `stop` is
    // set); empty when no try succeeded or the value is no OCTET STRING.
    static std::wstring QueryLocation(const std::wstring& ip, const std::wstring& community,
                                      const std::atomic<bool>* stop = nullptr);

    // The test hook acting as the user; an empty function removes it.
    using TestHook = UserHook<CDevSettingLoginDlg>::Hook;
    static void SetTestHook(TestHook hook) { UserHook<CDevSettingLoginDlg>::Set(std::move(hook)); }

protected:
    // "Login": stores the typed log-in and closes with OK, also when storing fails.
    void accept() override;

private:
    // What OnInitDialog does: texts, skin, layout, device fields and the location query.
    void InitDialog();
    // Starts the worker that reads the location of the device at `ip`.
    void StartLocationQuery(const std::wstring& ip);
    // Shows the location the worker read.
    void ShowLocation(const std::wstring& location);
    // Shows the worker's answer once it has left one.
    void TakeLocation();
    // Stops and joins the worker.
    void StopLocationQuery();

    std::wstring deviceKey_;
    CredentialRecord record_;
    QLabel* message_ = nullptr;          // 1111
    QLabel* ip_ = nullptr;               // 1117
    QLabel* location_ = nullptr;         // 1120
    QLineEdit* id_ = nullptr;            // 1122
    QLineEdit* passwordField_ = nullptr; // 1123
    QPushButton* login_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::wstring userId_;
    std::wstring password_;
    bool initialised_ = false;
    std::thread worker_;
    // The worker's answer, handed over under the lock and taken by the timer on the GUI thread.
    static constexpr int kAnswerPollMs = 20;
    std::mutex answerLock_;
    std::wstring answer_;
    bool answered_ = false;
    QTimer* answerTimer_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<bool> queryDone_{true};
};
