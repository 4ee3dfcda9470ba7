// The common base of the status monitor's printer ports: the names the port was made with, the
// device's 8-byte status, its 15-entry job table, the files fetched from the device, the spooler
// queries of the printer's queue and the job conditions, with a process-wide job history.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plat/types.h"
#include "statusmon/Spooler.h"

// One job of a table: identifier (0: empty), status code 1 to 8, and the history's two marks.
struct JobEntry {
    std::int32_t nJobID = 0;
    std::uint8_t byStatus = 0;
    std::uint8_t bPrintingStarted = 0;
    std::uint8_t bCancelHandled = 0;
};

class PrinterPort {
public:
    static constexpr int kJobCount = 15;
    static constexpr std::size_t kNameLength = 255; // longest name kept
    // Spooler findings of GetSpoolerStatus.
    static constexpr int SPOOLER_JOB_PENDING = 1;
    static constexpr int SPOOLER_JOB_SPOOLING = 2;

    PrinterPort(const std::wstring& portName, const std::wstring& printerName, const std::wstring& modelName);
    virtual ~PrinterPort() = default;
    PrinterPort(const PrinterPort&) = delete;
    PrinterPort& operator=(const PrinterPort&) = delete;

    // The device's service tag (at most 7 characters); 1 or 0.
    virtual int GetServiceTag(std::wstring& tag) = 0;
    // Reads the 8 status bytes; 1 or 0.
    virtual int GetStatus() = 0;
    // Fetches the status-monitor document into m_szXmlFilePath; 1 or 0.
    virtual int GetXmlFile() = 0;
    // Reads the device's job table into the 15 entries; 1 or 0.
    virtual int GetJobTable() = 0;
    // Reads the file name of the printer picture; 1 or 0.
    virtual int GetPrinterImageNameFromDevice() = 0;
    // Fetches the printer picture into m_szPrinterImagePath; 1 or 0.
    virtual int GetPrinterImageFile(const std::wstring& imageName) = 0;

    // Sets the status to 0C 00 X FF FF FF FF FF: X is 11 for code 10, else 01.
    void SetCommunicationError(int code);
    // 1 work offline, paused or blocked; 2 spooling; 0 otherwise. Asks the spooler each time, or
    // once per poll while a poll keeps its spooler snapshot.
    int GetSpoolerStatus();
    // From now on until EndSpoolerSnapshot, the queue and its jobs are read once and every spooler
    // question of the poll answers from that one reading.
    void BeginSpoolerSnapshot();
    void EndSpoolerSnapshot();
    // Unfinished jobs of the printer's queue; -1 without a printer name; 0 on a spooler error.
    int GetSpoolerJobCount();
    int CheckNoJob();
    int IsPreparing();
    int IsPrinting();
    int IsCancelled();
    int IsCompleted(int& bIsCancel);
    int IsMultipleJobs();
    int IsJobAccountErrorStart();
    int IsJobAccountErrorEnd();
    int IsCurrentJobAccountError();
    int CheckConditionPreparing();
    int CheckConditionComplete(int& bIsCancel);
    // Records a job in the job history; always 1.
    static int RegisterJob(std::int32_t jobId);
    // The text of a job status code.
    const std::wstring& GetJobStatusName(int code);
    void DumpJobTable();

    const std::uint8_t* GetStatusBytes() const { return m_byStatus; }
    // Whether the device's last status answer was shorter than the eight bytes of a status.
    bool StatusShort() const { return m_bStatusShort; }
    const std::wstring& GetXmlFilePath() const { return m_szXmlFilePath; }
    const std::wstring& GetReceivedPrinterImageName() const { return m_szReceivedPrinterImageName; }
    const std::wstring& GetPrinterImagePath() const { return m_szPrinterImagePath; }
    const std::array<JobEntry, kJobCount>& GetJobTableEntries() const { return m_stJobTable; }
    const std::wstring& GetPortName() const { return m_szPortName; }
    const std::wstring& GetPrinterName() const { return m_szPrinterName; }
    const std::wstring& GetModelName() const { return m_szModelName; }

    // The process-wide job history, shared by every port.
    static std::array<JobEntry, kJobCount>& JobHistory();

protected:
    // The history entry of a job; null when it is not there.
    static JobEntry* historyEntry(std::int32_t jobId);
    // The first job-table entry with the status, or null.
    JobEntry* firstWithStatus(std::uint8_t status);
    // The queue and its unfinished jobs, from the poll's snapshot when one is kept; false on a
    // spooler error.
    bool spoolerPrinter(Spooler::Printer& printer);
    bool spoolerJobs(std::vector<Spooler::Job>& jobs);

    std::wstring m_szPortName;
    std::wstring m_szPrinterName;
    std::wstring m_szModelName;
    std::uint8_t m_byStatus[8] = {};
    bool m_bStatusShort = false;
    std::wstring m_szXmlFileName;
    std::wstring m_szXmlFilePath;
    std::uint8_t m_byJobData[75] = {};
    std::array<JobEntry, kJobCount> m_stJobTable{};
    std::wstring m_szJobStatusName;
    std::wstring m_szReceivedPrinterImageName;
    std::wstring m_szPrinterImagePath;
    // The poll's spooler snapshot: whether one is kept, and what it read so far.
    bool m_bSpoolerSnapshot = false;
    std::optional<std::pair<bool, Spooler::Printer>> m_snapshotPrinter;
    std::optional<std::pair<bool, std::vector<Spooler::Job>>> m_snapshotJobs;
    // The queue's question, sent as the snapshot began and not read yet.
    std::unique_ptr<Spooler::PrinterQuery> m_pendingQuery;
};

// Keeps a port's spooler snapshot for the life of one poll.
class SpoolerSnapshotScope {
public:
    // Begins the snapshot of the port (none for a null port).
    explicit SpoolerSnapshotScope(PrinterPort* port) : port_(port)
    {
        if (port_)
            port_->BeginSpoolerSnapshot();
    }
    // Ends it.
    ~SpoolerSnapshotScope()
    {
        if (port_)
            port_->EndSpoolerSnapshot();
    }
    SpoolerSnapshotScope(const SpoolerSnapshotScope&) = delete;
    SpoolerSnapshotScope& operator=(const SpoolerSnapshotScope&) = delete;

private:
    PrinterPort* port_;
};
