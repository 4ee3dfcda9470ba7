// The emulation settings page: the emulation in use, the PCL typefaces, the device's font lists and
// the resource-management popups, talking PJL to the device over USB or port 9100.
#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/DeviceData.h"
#include "deviceio/NetworkEmulation.h"
#include "deviceio/QVRDevicePJL.h"
#include "settings/EmulationMemoryLogic.h"
#include "settings/PCLFontRecord.h"
#include "settings/PCLManagementLogic.h"
#include "settings/PCLTypeFaceInfo.h"
#include "settings/PSManagementLogic.h"
#include "uimanager/ILogicClass.h"

namespace QVR::DevSett {

class DeviceSettingsMgr;

class EmulationSettings : public ILogicClass {
public:
    EmulationSettings();
    ~EmulationSettings() override;

    // Keeps the manager and registers the page with it.
    void SetManager(DeviceSettingsMgr* manager);
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // The page document from the device document; the kept emulation choice set in it. False when
    // it could not be written.
    bool SaveToXML(const std::wstring& document);
    // Rebuilds the typeface records from a page document.
    void PopulatePCLTypeFaceInfo(const std::wstring& pageDocument);
    // Deletes every typeface record.
    void ClearTypefaces();
    // Posts an empty QVRInfo document to a network device with the configuration document, so that
    // it asks for its log-in; true for any other device.
    bool CheckDeviceAccess();
    // Asks the device once per load which PostScript storage it has.
    void EnsurePSFontSysInfo();
    // Presses a list's print button in a settings document; the write's result.
    int SendTestPrintCmd(const std::wstring& listName);
    // Fills the device member with the selected device.
    void RefreshDevice();
    // Reads the product code, name and title of the OEM description.
    void LoadProductInfo();

    // PostScript fonts and forms.
    // Reads the device's fonts and forms on a worker and rewrites PSManagement.xml; 1.
    int LoadFontListFromDevice();
    // Deletes the fonts and forms to delete on a worker; 1.
    int DeleteSelectedFonts();
    // Rows of forms, then fonts, into "PSMANAGEMENT/PSFONTFORM/TABLEBODY" of PSManagement.xml; 1.
    int WritePSFontnFormToXML(const std::list<std::wstring>& forms, const std::list<std::wstring>& fonts,
                              bool replace);
    // Removes every start and end tag of `tag` (lower case) and of its upper-case form.
    static void RemoveElementTags(std::wstring& text, const std::wstring& tag);

    // Memory figures: 1 when the device was asked, 0 when it does not answer.
    int UpdateMemoryStatus(std::wstring& total, std::wstring& used, std::wstring& available);
    // The three figures into MemoryDetails.xml; 1.
    int WriteMemoryDetails(const std::wstring& total, const std::wstring& used,
                           const std::wstring& available);

    // The dialog screens the management and memory handlers open.
    static constexpr const wchar_t* kPclScreen = L"PCLManagement";
    static constexpr const wchar_t* kPsScreen = L"PSManagement";
    static constexpr const wchar_t* kMemoryScreen = L"emulationmemory";

    // Runs `work` on a worker while the GUI thread keeps handling events; the worker's result.
    static int RunWorkerAndWait(const std::function<int()>& work);
    // Waits 15 s on a worker (the clock's sleep) while the GUI thread keeps handling events.
    static void SleepInThreadWithMsgProcessin();

    const std::wstring& GetPagePath() const { return pagePath_; }
    const std::wstring& GetCurrentEmulation() const;
    bool TypefacesLoaded() const { return typefacesLoaded_; }
    int GetChangedFlag() const { return changed_; }
    const std::vector<std::wstring>& GetSelectedFiles() const { return selectedFiles_; }
    const std::wstring& GetProductCode() const { return productCode_; }
    const std::wstring& GetProductName() const { return productName_; }
    const std::wstring& GetProductTitle() const { return productTitle_; }

    // The macro numbers of the ROW elements at a path of a request ("/DeleteInfo/PCL/MACRO/ROWS/ROW").
    static std::set<std::uint16_t> ReadIds(const std::wstring& request, const char* rowPath);
    // A macro or font number as C's atoi reads it (leading blanks, then digits), kept in 16 bits.
    static std::uint16_t IdOf(const std::string& text);

    static constexpr const wchar_t* kNotResponding =
        L"Device is not responding. Please check that it is turned on and it's connection status.";

private:
    using Handler = int (EmulationSettings::*)(const wchar_t* data, wchar_t* answer);
    struct Event {
        const wchar_t* name;
        Handler handler;
    };
    static const std::vector<Event>& Events();

    int OnPageLoad(const wchar_t* data, wchar_t* answer);
    int OnPageSave(const wchar_t* data, wchar_t* answer);
    int OnGetPCLTypeFaceInfo(const wchar_t* data, wchar_t* answer);
    int OnClickPrint(const wchar_t* data, wchar_t* answer);
    int OnCloseManagement(const wchar_t* data, wchar_t* answer);
    int OnMessageBox(const wchar_t* data, wchar_t* answer);
    int OnWarningBox(const wchar_t* data, wchar_t* answer);
    int OnClickRefreshPCLMacro(const wchar_t* data, wchar_t* answer);
    int OnClickAddMacro(const wchar_t* data, wchar_t* answer);
    int OnClickDeleteMacro(const wchar_t* data, wchar_t* answer);
    int OnClickMacroEnable(const wchar_t* data, wchar_t* answer);
    int OnClickMacroDisable(const wchar_t* data, wchar_t* answer);
    int OnClickPCLMacroPrintAList(const wchar_t* data, wchar_t* answer);
    int OnClickMgmtPCL(const wchar_t* data, wchar_t* answer);
    int OnClickMgmtPS(const wchar_t* data, wchar_t* answer);
    int OnClickAddPCLFont(const wchar_t* data, wchar_t* answer);
    int OnClickRefreshPCLFont(const wchar_t* data, wchar_t* answer);
    int OnClickDeleteFont(const wchar_t* data, wchar_t* answer);
    int OnClickPCLMgmtPrintAList(const wchar_t* data, wchar_t* answer);
    int OnClickPSBrowse(const wchar_t* data, wchar_t* answer);
    int OnPSManagementAdd(const wchar_t* data, wchar_t* answer);
    int OnPSFontFormRefresh(const wchar_t* data, wchar_t* answer);
    int OnClickDeleteFontForm(const wchar_t* data, wchar_t* answer);
    int OnClickPrintFontForm(const wchar_t* data, wchar_t* answer);
    int OnUpdateMemory(const wchar_t* data, wchar_t* answer);
    int OnMemoryDetails(const wchar_t* data, wchar_t* answer);
    int OnMemoryDetailsOk(const wchar_t* data, wchar_t* answer);
    int OnClickFormat(const wchar_t* data, wchar_t* answer);
    int OnEraseMemory(const wchar_t* data, wchar_t* answer);
    // Fetches the PCL font list on a worker; 0 when a list fetch already runs.
    int GetFontInfoFrmThread();
    // The answer the selected device's transport gives to a list-print command.
    int PrintDeviceList(const char* listName);
    // Shows a dialog screen of the emulation page; the dialog's answer.
    std::wstring ShowScreen(const wchar_t* screenId);
    // Asks before deleting PCL macros or fonts, deletes them on a worker and updates the table.
    int ConfirmAndDeletePcl(const std::set<std::uint16_t>& ids, bool macros, wchar_t* answer);
    // Replaces the content of a TABLEBODY of the PCL management document by the rows.
    void ReplaceTableBody(const char* tablePath, const std::wstring& rows);
    // Removes the rows of a table whose "ID" child names one of the numbers.
    void RemoveTableRows(const char* rowsPath, const std::set<std::uint16_t>& ids);
    // Fetches the macro list on a worker while events are handled; 0 when a fetch already runs.
    int GetMacroInfoFrmThread();
    // The fetched macros as the rows of the PCL management document's macro table.
    void WriteMacroTable();
    // Reads the enabled macro again on a worker and rewrites the table.
    void ReloadEnabledMacro();
    // The PJL access of the device's transport.
    PjlOperations& Pjl();
    // Shows a translated message with OK.
    void ShowMessage(const std::wstring& text, unsigned type = 0);
    // Sends a settings document through the transport of the device (pause in ms before the reply).
    bool SendSettingsDocument(const std::wstring& document, std::wstring& answer, std::uint32_t pauseMs);
    // The key of the device the emulation choice belongs to.
    std::wstring DeviceKey() const;
    IUIManager* Ui() const;

    std::wstring pagePath_;
    bool psStorageKnown_ = false;
    DeviceSettingsMgr* manager_ = nullptr;
    IUIManager* uiManager_ = nullptr;
    PCLManagement::PCLManagementLogic pclLogic_;
    PCLManagement::PSManagementLogic psLogic_;
    PCLManagement::EmulationMemoryLogic memoryLogic_;
    std::map<std::wstring, int> listPrintIds_;
    std::list<std::unique_ptr<PCLTypeFaceInfo>> typefaces_;
    bool typefacesLoaded_ = false;
    int eraseResult_ = 0;
    DeviceData device_;
    NetworkEmulation network_;
    QVRDevicePJL usb_;
    std::list<std::wstring> formsToDelete_, fontsToDelete_;
    std::vector<std::wstring> selectedFiles_;
    std::map<std::uint16_t, PCLFontRecord> pclFontsToDelete_;
    int fontDeleteResult_ = 0;
    bool reloadAfterDelete_ = true;
    std::wstring productCode_, productName_, productTitle_;
    std::set<std::uint16_t> macrosToDelete_;
    int macroDeleteResult_ = 0;
    std::uint16_t enabledMacro_ = 0;
    int changed_ = 0;
    int deviceResponded_ = 0;
    // The emulation chosen at the last save, per device (the choice never reaches a device with
    // the configuration document, so it is kept for that device only).
    std::map<std::wstring, std::wstring> currentEmulation_;
};

} // namespace QVR::DevSett
