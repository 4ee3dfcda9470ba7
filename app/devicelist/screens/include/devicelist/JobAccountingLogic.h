// The job accounting screen ("jobaccounting"): a user's log-in to the selected device's job
// accounting and the quotas it reports, written into the page document's three parts.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "uimanager/ILogicClass.h"

class DeviceData;
class ILoginMgr;
class IUIManager;
namespace QVR::DeviceIO {
class QVRDevice;
}

class JobAccountingLogic : public ILogicClass {
public:
    // Function index (0 to 7) -> (allowed, used).
    using Counts = std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>>;
    using Flags = std::array<std::uint32_t, 6>;

    // The process-wide instance, created on first call under the class's lock.
    static JobAccountingLogic* Instance();
    // Deletes the instance under the same lock.
    static void DestroyInstance();

    JobAccountingLogic();
    ~JobAccountingLogic() override;

    // Rewrites the page without data and answers its path in `page`; 1.
    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    // Hands the page data to the page's "LoadFromXml".
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    // "jobaccounting.getquota.onclick" (any case) logs in and rewrites the page; always 1.
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // Logs in with the stored (mode 1) or the given (mode 2) credentials and writes the page; 1 when
    // the page was written, 0 when nothing was sent or written.
    int GetUserJobAccInfo(const DeviceData& device, std::wstring userId, std::wstring password, int mode);
    // Writes the user id, the six rows (or "Not Available" throughout) and an empty password field
    // into the page document. The password is never written.
    bool WriteJobAccInfoToXML(const std::wstring& userId, const std::wstring& password, const Counts& counts,
                              const Flags& first, const Flags& quotaFlags, bool noData);
    // The text shown for a device's result code; empty for no error.
    static void ResultText(std::uint32_t code, std::wstring& text);
    // The get-quota click: "true" in `answer` once the page was written; 1 when the request went ahead.
    int OnGetQuotaClick(const std::wstring& data, std::wstring& answer);

    // The page document's path.
    const std::wstring& PagePath() const { return pagePath_; }

private:
    using Handler = int (JobAccountingLogic::*)(const std::wstring&, std::wstring&);

    // Shows the translated text with the warning icon and no owner.
    void ShowJobAccMessage(const std::wstring& text);

    ILoginMgr* login_ = nullptr;
    std::map<std::wstring, Handler> events_;
    IUIManager* m_uiManager = nullptr;
    std::unique_ptr<std::wstring> pageData_;
    std::wstring pagePath_;
    std::uint8_t initialLoad_ = 0;
    std::unique_ptr<QVR::DeviceIO::QVRDevice> usbDevice_;
};
