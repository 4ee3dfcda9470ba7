// The scan processor: one scan-to-PC job on a hidden window of the program's thread, from the
// user's profile to the saved, recognised and handed-on files: destination folder, scan session,
// OCR, after-scan actions, working folders and the end of the run.
#pragma once

#include "IScanXMLProtocol.h"
#include "S2PCConnectionInfo.h"

#include <plat/com.h>
#include <plat/named.h>
#include <plat/types.h>

#include <memory>
#include <string>
#include <vector>

class CS2PCScanProcessor : public plat::com::ComObject<IUnknown> {
public:
    CS2PCScanProcessor();
    ~CS2PCScanProcessor() override;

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
    void DoAfterAction(std::vector<std::wstring> srcFiles);
    int SendEmailNotification(std::vector<std::wstring>& srcFiles);
    int IsReadableFile(std::wstring strSrcFileFullPathName);

    // OCR helpers.
    static std::wstring GetOCRFileExtension(int nFormat);
    int GetColorMode();

    // What tests read back.
    const std::wstring& DestinationPath() const { return m_tcDestinationPath; }
    int ScanEngineType() const { return m_nScanEngineType; }
    int ProfileIndex() const { return m_nProfileIdx; }
    SXMLProtocolHelper::IScanXMLProtocol* Protocol() const { return m_pXMLProtocol.get(); }
    const std::wstring& DeviceRegPath() const { return m_strDeviceRegPath; }

    // The longest destination folder a session takes (without the terminator).
    static constexpr std::size_t kMaxDestination = 261;

private:
    // The full path of a result file: the destination folder, "/", the name.
    std::wstring FullPath(const std::wstring& name) const;
    // Starts the notification program with its arguments; true once started.
    bool StartPingback(const std::vector<std::string>& arguments);
    // Opens each file with the desktop's application for it.
    void OpenWithDefault(const std::vector<std::wstring>& files);

    std::wstring m_strDeviceRegPath;
    std::unique_ptr<SXMLProtocolHelper::IScanXMLProtocol> m_pXMLProtocol;
    int m_nProfileIdx = 0;
    tagS2PC_ConnectionInfo m_ConnInfo{};
    int m_nScanEngineType = 1;
    std::wstring m_tcDestinationPath;
    std::wstring m_szProcFilesPath;
    std::wstring m_szRawFilesPath;
    int m_bKeshenOcrSupport = 0;
    int m_nMaxPathLen = 32767;
};
