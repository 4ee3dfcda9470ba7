// The file-sending dialog: carries one file with its PJL header and trailer to a device, shows
// the progress and, after the last file of a run, waits until the device answers again.
#pragma once

#include "common/DeviceData.h"

#include <QDialog>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class PjlLink;
class QLabel;
class QProgressBar;
class QPushButton;

class CSendFile : public QDialog {
public:
    explicit CSendFile(QWidget* parent = nullptr);
    ~CSendFile() override;

    // Opens the connection: port 9100 of a network device, or the USB device; false when it fails.
    bool OpenConnection(const DeviceData& device);
    // The file to send, the header behind "@PJL\r\n", the trailer (UEL when none) and whether this
    // file ends the run.
    void SetFile(const std::wstring& path, const std::string& header,
                 const std::optional<std::string>& trailer, bool last);
    // Sends the file; 1 when it went out in full, 0 when it did not (or no connection is open).
    int DoModal();
    // Closes the connection when it is still open.
    void CloseConnection();

    // Makes this dialog the sender of the network downloads.
    static void Install();

    // What the dialog shows.
    QString StatusText() const;
    int Percent() const;
    std::uint64_t BytesSent() const { return sent_; }
    bool OkEnabled() const;

    // Called when the dialog waits for the user to press OK (after the last file); a test hook may
    // look at the dialog and accept() it. An empty function removes it.
    using TestHook = std::function<void(CSendFile&)>;
    static void SetTestHook(TestHook hook);

protected:
    void reject() override;
    bool event(QEvent* e) override;

private:
    // The transfer and the waits, on the worker thread.
    void work();
    // Runs on the dialog's thread.
    void post(std::function<void()> f);

    DeviceData device_;
    std::unique_ptr<PjlLink> link_;
    std::wstring path_;
    std::string header_;
    std::optional<std::string> trailer_;
    bool last_ = false;
    std::thread worker_;
    std::atomic<bool> busy_{false};
    std::atomic<std::uint64_t> sent_{0};
    int result_ = 0;
    // What the worker posted for the dialog's thread, oldest first.
    std::mutex postedLock_;
    std::deque<std::function<void()>> posted_;

    QLabel* status_ = nullptr;
    QLabel* bytes_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* ok_ = nullptr;
};
