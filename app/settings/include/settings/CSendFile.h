// The file-sending dialog: carries one file with its PJL header and trailer to a device, shows
// the file, its size, the progress and a status line and, after the last file of a run, waits
// until the device answers again.
#pragma once

#include "common/DeviceData.h"

#include "plat/qtcallqueue.h"

#include <QDialog>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class TCPClient;
class UsbPjlLink;

class CSendFile : public QDialog {
public:
    static constexpr int IDD = 1049;

    explicit CSendFile(QWidget* parent = nullptr);
    ~CSendFile() override;

    // Opens the connection: port 9100 of a network device, or the USB device; false when it fails.
    bool OpenConnection(const DeviceData& device);
    // The file to send, the header behind "@PJL\r\n", the trailer (UEL when none) and whether this
    // file ends the run.
    void SetFile(const std::wstring& path, const std::string& header,
                 const std::optional<std::string>& trailer, bool last);
    // Runs the dialog: 1 when the file went out in full, 0 when it did not.
    int DoModal();
    // Closes the connection when it is still open.
    void CloseConnection();

    // Makes this dialog the sender of the network downloads.
    static void Install();

    // What the dialog shows.
    QString PathText() const;
    QString SizeText() const;
    QString PercentText() const;
    QString StatusText() const;
    int Percent() const;
    std::uint64_t BytesSent() const { return sent_; }
    bool OkEnabled() const;
    // The lengths of the writes made, in order: header, data writes with their repeats, trailer.
    const std::vector<std::uint32_t>& WriteLengths() const { return writes_; }

    // Called when the dialog waits for the user to press OK (after the last file); a test hook may
    // look at the dialog and accept() it. An empty function removes it.
    using TestHook = std::function<void(CSendFile&)>;
    static void SetTestHook(TestHook hook);

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Starts the transfer on the worker.
    void StartTransfer();
    // The transfer and the waits, on the worker thread.
    void work();
    // One write of the whole length; false when it came short.
    bool WriteAll(const char* data, std::uint32_t length);
    // One write; the bytes the device took.
    std::uint32_t WriteChunk(const char* data, std::uint32_t length);
    // A chunk with up to two repeats of a short write, each after the pause; false when still short.
    bool SendChunk(const char* data, std::uint32_t length);
    // Waits `ms` for the device to settle unless the device declares its own restart time.
    void SettleWait(std::uint64_t ms);
    // Whether the device takes a connection again.
    bool WaitForDevice();
    // Closes the transport.
    void closeTransport();
    // Runs on the dialog's thread.
    void post(std::function<void()> f);
    // Shows the worker's progress on the dialog's thread, one update at a time.
    void postProgress();
    // Shows the newest count when the last update shown is older: before a status line replaces it.
    void flushProgress();
    // Sets the status line, translated, on the dialog's thread.
    void postStatus(const std::wstring& english);

    DeviceData device_;
    std::unique_ptr<UsbPjlLink> usb_;
    std::unique_ptr<TCPClient> tcp_;
    bool open_ = false;
    std::wstring path_;
    std::string header_;
    std::optional<std::string> trailer_;
    bool last_ = false;
    std::uint32_t pauseMs_ = 0;
    std::uint64_t size_ = 0;
    std::vector<std::uint32_t> writes_;
    std::thread worker_;
    std::atomic<std::uint64_t> sent_{0};
    std::atomic<bool> progressPending_{false};
    // The worker's last count handed to the dialog and when.
    std::uint64_t postedSent_ = 0;
    std::chrono::steady_clock::time_point postedAt_;
    int result_ = 0;
    // What the worker posted for the dialog's thread, oldest first.
    plat::QtCallQueue posted_;

    QLabel* pathText_ = nullptr;
    QLabel* sizeText_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* percentText_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* ok_ = nullptr;
};
