// The web troubleshooting client: the request describing the printer and its error, posted to the
// maker's troubleshooting server (HKLM "SOFTWARE\QVR\Brisel" "WebTSServer", port 80), the answer
// kept in "<model>_TS.XML" in the process's folder, and the worker that looks errors up in it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "statusmon/CWebTSXMLParser.h"

class CWebTroubleshooting {
public:
    static constexpr int kPort = 80;

    CWebTroubleshooting();
    // Stops and joins the worker.
    virtual ~CWebTroubleshooting();
    CWebTroubleshooting(const CWebTroubleshooting&) = delete;
    CWebTroubleshooting& operator=(const CWebTroubleshooting&) = delete;

    // The request document (and the answer file's path); 1, or 0 when the model name is no plain
    // file name or a required value is empty (the document then keeps what it held).
    int MakePostData(const std::wstring& model, const std::wstring& statusElement,
                     const std::wstring& generalElement, const std::wstring& language,
                     const std::wstring& serial, int x, int y, const std::wstring& firmware,
                     std::wstring& document);
    // The answer file's path of the model; 0 for an empty name or one that is no plain file name.
    int ReceiveFromServer(const std::wstring& model);
    const std::wstring& GetResultFilePath() const { return m_strResultFile; }
    // Posts the document without reading the answer; 1 when it was sent.
    int SendErrorLog(const std::wstring& host, int port, const std::wstring& document);
    // Posts the document and keeps a 2xx answer in the answer file; 1 then (the answer is stored).
    int RequestToServer(const std::wstring& host, int port, const std::wstring& document);
    // Starts the worker with its loop (one at a time).
    void StartWTSThread(std::function<void()> worker);
    // Asks the worker to end and joins it.
    void StopWTSThread();
    bool IsStopping() const { return m_bStop; }
    int GetServerResponse() const { return m_bServerResponse; }
    CWebTSXMLParser& Parser() { return *m_pParser; }
    // The server's host: the setting's value, empty when none is set (nothing is then posted).
    static std::wstring ServerHost();
    // The request as it is sent, for tests.
    static std::string RequestBody(const std::wstring& document);

private:
    // One POST of the document; the answer's body and status when asked for.
    bool Post(const std::wstring& host, int port, const std::wstring& document, std::string* body,
              long* status);

    std::unique_ptr<CWebTSXMLParser> m_pParser;
    std::wstring m_strResultFile;
    std::atomic<int> m_bServerResponse{0};
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};
