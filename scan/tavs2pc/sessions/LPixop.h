// The light scan session: the pages of one job fetched through a handful of fixed image-engine
// commands (open the source manager, hand it the device's key, open the source, fetch a page into
// a file, ask for the next page, close both), on a hidden window of the program's thread. Each page
// becomes one file in the destination folder, but for a multi-page PDF or TIFF profile without text
// recognition, whose sheets are fetched as TIFF files and joined into one document at the end; the
// scan processor hears of the end by message.
#pragma once

#include "CZeloEventHandler.h"
#include "S2PCConnectionInfo.h"
#include "SScanXmlProtocol_LPixop.h"

#include <plat/msgwindow.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CLPixop final : public plat::com::ComObject<IUnknown>, public plat::MessageWindow {
public:
    enum EngineStatus { esDoScan_LPixop = 1, esNextPage_LPixop = 2 };

    CLPixop();
    ~CLPixop() override;

    // Set-up by the scan processor before the start message.
    int SetScanProfile(std::string& strWexxml, int nSeletedIndex, tagS2PC_ConnectionInfo* pConnInfo);
    void SetCaller(plat::HWND hCaller) { m_hCaller = hCaller; }
    void SetResultBuffer(std::vector<std::wstring>* pSavedfiles) { m_pResultFiles = pSavedfiles; }
    void SetWorkingPath(std::wstring szDestinationPath);
    // The scanner's error text that ended the scan, empty when none did.
    const std::wstring& StopError() const { return m_strStopError; }

    // The engine.
    bool CreateImageProcessor();
    HRESULT PerformEngineProcessing(long dwTimeout, std::wstring& output);

    // The commands.
    bool OpenDSM();
    bool SetAppKey();
    void LeaveJobSettings(const std::wstring& key);
    bool OpenSource();
    void DoScan();
    void IsExistNexPage();
    bool CloseSource();
    bool CloseDSM();

    // The page files' extension from the profile's file type.
    void GetOutputExtension();
    const std::wstring& OutputExtension() const { return m_strOutputExtension; }
    // Whether the profile asks for one document of all sheets (multi-page PDF or TIFF, no text
    // recognition).
    bool JoinsSheets();
    // The folder form the engine takes: "/" for every "\" but a leading "\\".
    static std::wstring ToSlashDir(const std::wstring& path);
    // The language-file key of an engine error (empty: no box), and the box.
    static std::wstring ErrorMessageKey(const std::wstring& errorText);
    void ShowUserErrorMsg(std::wstring errorText);

    bool handleMessage(UINT message, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT& result) override;

    // Test settings: the time an asynchronous command may take, and the program folder's texts.
    static void SetAsyncTimeLimitForTest(std::uint64_t ms);
    // Test setting: called with the name of the document or of a single page once it was found free,
    // before the file takes it.
    static void SetAfterNamingForTest(std::function<void(const std::wstring&)> hook);

private:
    static std::mutex& NamingHookLock();
    static std::function<void(const std::wstring&)>& NamingHook();
    plat::LRESULT OnCreate();
    plat::LRESULT OnStartDetection();
    plat::LRESULT OnEngineComplete(plat::WPARAM status);
    // The page fetched takes the first free of its names; false (it stays listed under the name
    // of its own) when it cannot.
    bool PlaceFetched();
    plat::LRESULT OnCloseJob();
    // Runs one synchronous command; TRUE when the engine answered within the time.
    bool RunSync(const std::wstring& command, const wchar_t* completion, long limit);
    // Starts an asynchronous command and its time limit.
    void StartAsync(const std::wstring& command, const wchar_t* completion, EngineStatus status);
    // The time limit of the running asynchronous command: started, stopped, ended.
    void ArmLimit();
    void DisarmLimit();
    void StopLimitThread();
    // Joins the sheets of a multi-page profile into its document, then posts "SM_SCANNING_FINISHED"
    // to the caller.
    void NotifyFinished(bool failed = false);
    // The sheets fetched into one document: written, the sheet files removed and the document listed;
    // false (the sheets listed in its place, nothing lost) when it cannot be written.
    bool JoinSheets();
    // The list the fetched files go to: the sheets of a document, else the results.
    std::vector<std::wstring>* FetchedFiles();

    DWORD m_dwCookie = 0;
    int m_nPageCounter = 0;
    int m_nProfileIdx = 0;
    int m_EngineStatus = 0;
    SXMLProtocolHelper::SScanXmlProtocol_LPixop m_Profile;
    tagS2PC_ConnectionInfo m_ConnInfo{};
    ComPtr<CZeloEventHandler> m_pSink;
    ComPtr<IZeloImageProcessor_CALDER> m_pImageProcessor;
    int m_nSourceIndex = 0;
    std::wstring m_szDestinationPath;
    std::wstring m_strOutputBaseName;
    std::wstring m_strOutputExtension;
    std::vector<std::wstring>* m_pResultFiles = nullptr;
    bool m_bJoinSheets = false;
    std::vector<std::wstring> m_sheetFiles; // the sheets of a multi-page document, in order
    // The page being fetched: the name of its own the engine writes it under (empty: none), and its
    // names in the folder, the first free one first.
    std::wstring m_fetching;
    std::function<std::wstring(int)> m_fetchedName;
    int m_bEngineComplete_E_Fail = 0;
    std::wstring m_strStopError; // the scanner's error that ended the scan
    plat::HWND m_hCaller = 0;
    DWORD m_dwExStyle = 0;

    // The asynchronous command's time limit: a thread that posts the time-out once the deadline passes.
    std::mutex m_limitLock;
    std::condition_variable m_limitChanged;
    std::thread m_limitThread;
    std::uint64_t m_limitDeadline = 0; // 0: no command running
    std::uint64_t m_limitGeneration = 0;
    bool m_limitStop = false;
};
