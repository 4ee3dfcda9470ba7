// The scan processor: one scan-to-PC job on a hidden window of the program's thread, from the
// user's profile to the saved, recognised and handed-on files: destination folder, scan session,
// OCR, after-scan actions, working folders and the end of the run.
#pragma once

#include "IScanXMLProtocol.h"
#include "S2PCConnectionInfo.h"

#include <plat/com.h>
#include <plat/msgwindow.h>
#include <plat/named.h>
#include <plat/process.h>
#include <plat/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPixop;
class CLPixop;

class CS2PCScanProcessor : public plat::com::ComObject<IUnknown>, public plat::MessageWindow {
public:
    static constexpr UINT WM_POWERBROADCAST = 0x0218;
    static constexpr plat::LRESULT BROADCAST_QUERY_DENY = 0x424D5144;

    CS2PCScanProcessor();
    ~CS2PCScanProcessor() override;

    bool handleMessage(UINT message, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT& result) override;

    // Loads the profile document, picks the session, copies the record and fixes the destination
    // folder; false for an empty text, a missing record, a negative index or a text that does not parse.
    bool SetScanProfile(std::string& strWexxml, int nSeletedIndex, tagS2PC_ConnectionInfo* pConnInfo);

    // Destination folder.
    void GetDestinationPath();
    void ValidateSaveFolder(std::wstring& strSaveLocation);
    int DeleteDir(std::wstring strPath);
    // The user's documents folder, where a save folder that cannot be used falls back to.
    static std::wstring DocumentsFolder();

    // After-scan actions.
    // The profile's actions over the scan's files; after a failed scan only where the pages went,
    // when that is not the profile's folder.
    void DoAfterAction(std::vector<std::wstring> srcFiles, bool scanFailed = false);
    int SendEmailNotification(std::vector<std::wstring>& srcFiles);
    // Removes the mail's attachment list once the mail program that read it ended.
    void ReleaseMailList();
    int IsReadableFile(std::wstring strSrcFileFullPathName);

    // OCR helpers.
    static std::wstring GetOCRFileExtension(int nFormat);
    int GetColorMode();

    // The job flow.
    plat::LRESULT OnCreate();
    plat::LRESULT OnDestroy();
    plat::LRESULT OnPowerBroadcast(plat::WPARAM wParam, plat::LPARAM lParam);
    plat::LRESULT OnStartDetection();
    // The session's end: failed when the destination did not take the scan, stopped when the
    // scanner ended it before its end.
    plat::LRESULT OnScanningFinished(bool failed = false, bool stopped = false);
    plat::LRESULT OnCloseJob();
    void InitWorkingPath();
    // Tells the user that the job's working folder could not be made, naming the folder and why.
    void TellNoWorkingFolder();
    // Keeps the system from sleeping (a sleep block held from the login manager) or lets it.
    void DoNotSleep(BOOL bNoSleep);
    void DoClose(int nVal);

    // OCR.
    void DoOCR(std::vector<std::wstring>& outputFiles);
    // Notes for the user, by its language-file key, that the text was not read and why.
    void NoteUnread(const std::wstring& key);

    // Pages that could not be saved.
    // Where kept pages go: the program's folder in the user's data.
    static std::filesystem::path KeptPagesFolder();
    // Moves the working folder's pages (each processed page, else its raw page) into a new kept
    // folder; what cannot be moved stays in the working folder, renamed out of every job's way. The
    // folders that hold pages now, empty when the folder held none.
    static std::vector<std::filesystem::path> KeepPages(const std::filesystem::path& workFolder);
    // The pages of the working folders of this user's runs that ended before their job did, kept;
    // those folders removed. The folders that hold the pages.
    std::vector<std::filesystem::path> KeepEarlierRuns();
    // Tells the user where pages are kept: those of this scan, or of an earlier run.
    void TellKept(const std::vector<std::filesystem::path>& folders, bool earlier);
    // The jobs that run, for the session's end: listed from their start to their end.
    void ListRunningJob(bool running);
    // The session ends (a logout) while jobs run: from any thread, each keeps its pages (the script
    // session's) or names where they lie (the light session's), in a note the next run tells.
    static void KeepRunningJobs();
    // Tells the notes an earlier run left at the session's end, and removes them.
    static void TellEarlierNotes();

    // What tests read back.
    const std::wstring& RawFilesPath() const { return m_szRawFilesPath; }
    const std::wstring& ProcFilesPath() const { return m_szProcFilesPath; }
    bool HoldsSleepBlock() const { return m_nSleepBlock >= 0; }
    std::vector<std::wstring>* ResultFiles() const { return m_ResultFiles.get(); }
    // Test setting: what ends the program's loop (the quit message by default).
    static void SetQuitForTest(void (*quit)(int));
    // Test hook: called with the name a page for the recognition or the recognised document is to
    // take, just before it takes it.
    static void SetPlacingForTest(std::function<void(const std::filesystem::path&)> hook);
    const std::wstring& DestinationPath() const { return m_tcDestinationPath; }
    int ScanEngineType() const { return m_nScanEngineType; }
    int ProfileIndex() const { return m_nProfileIdx; }
    SXMLProtocolHelper::IScanXMLProtocol* Protocol() const { return m_pXMLProtocol.get(); }
    const std::wstring& DeviceRegPath() const { return m_strDeviceRegPath; }
    const std::wstring& JobNote() const { return m_jobNote; }

    // The longest destination folder a session takes (without the terminator).
    static constexpr std::size_t kMaxDestination = 261;

private:
    // The notice of a scan the scanner ended early, and the scanner's reason in the user's words.
    void NoteStopped(const std::vector<std::wstring>& files);
    static std::wstring StopReason(const std::wstring& error);
    // The notice of a scan the scanner ended before any page was saved, and why.
    void TellStoppedEmpty();
    // The engine session's job: 0 after its last step, 1 when a step failed.
    int RunEngineSession(std::string& text);
    // The full path of a result file: the destination folder, "/", the name.
    std::wstring FullPath(const std::wstring& name) const;
    // Starts the notification program with its arguments; true once started.
    bool StartPingback(const std::vector<std::string>& arguments);
    // Opens each file with the desktop's application for it.
    void OpenWithDefault(const std::vector<std::wstring>& files);
    // The lock the run holds on its working folder for its life; false when it cannot be taken.
    bool TakeRunLock(const std::filesystem::path& workFolder);
    void ReleaseRunLock();

    std::wstring m_strDeviceRegPath;
    std::unique_ptr<std::vector<std::wstring>> m_ResultFiles;
    plat::NamedEvent m_hEvent[2];
    bool m_bVistaOrLater = true;
    int m_nSleepBlock = -1; // the login manager's sleep block, -1 when none is held
    DWORD m_dwExStyle = 0;
    std::uint64_t m_nCloseStartMs = 0; // when the job first tried to close
    ComPtr<CPixop> m_pPixop;           // the job's session, which reports by message
    ComPtr<CLPixop> m_pLPixop;
    std::unique_ptr<SXMLProtocolHelper::IScanXMLProtocol> m_pXMLProtocol;
    int m_nProfileIdx = 0;
    tagS2PC_ConnectionInfo m_ConnInfo{};
    int m_nScanEngineType = 1;
    std::wstring m_tcDestinationPath;
    // The profile's folder when it could not be used and the documents folder took the files.
    std::wstring m_unusedFolder;
    // What the job's notice tells whatever the notice setting (the text was not read, the scan stopped).
    std::wstring m_jobNote;
    bool m_stopped = false; // the scanner ended the scan before its end: no success is told
    std::wstring m_szProcFilesPath;
    std::wstring m_szRawFilesPath;
    int m_workingFolderError = 0; // why the working folder could not be made (errno)
    bool m_noSession = false;     // the job ended before a session was made: none is waited for
    int m_bKeshenOcrSupport = 0;
    int m_nMaxPathLen = 32767;
    int m_runLock = -1; // the working folder's lock, held while the run lives
    plat::Process m_mailer;           // the mail program of the job's mail action
    std::filesystem::path m_mailList; // the attachment list it reads
};
