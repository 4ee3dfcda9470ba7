// The logic of the home screen's device list ("devicelisthomeview"): the page's events for the
// saved devices, the status pass and the selection, the list document, and the list pushed into
// the page when the home frame asks. One process-wide instance.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "devicelist/PrinterInfo.h"
#include "uimanager/ILogicClass.h"

class DeviceList;
class HomeDeviceListAccess;

class CDeviceListHomeView : public ILogicClass {
public:
    static constexpr const wchar_t* kScreenName = L"devicelisthomeview";

    // The process-wide instance, created on the first call.
    static CDeviceListHomeView* Instance();

    ~CDeviceListHomeView() override;
    CDeviceListHomeView(const CDeviceListHomeView&) = delete;
    CDeviceListHomeView& operator=(const CDeviceListHomeView&) = delete;

    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // WM_USER+2: stops a running pass, refreshes and saves the list and pushes it into the page; 1.
    int RefreshDeviceList();
    // WM_USER+4: pushes the list as it is into the page; 1.
    int ReloadDeviceList();
    // Stops the status pass and waits for it (the home view going away).
    void StopStatusPass();

    // The list document: a "device" element for each entry of the active, then the inactive list.
    static std::wstring WriteDeviceListXml(const std::vector<PrinterInfo>& active,
                                           const std::vector<PrinterInfo>& inactive);
    // Appends a "device" element for each entry of the list to the parent.
    static void WritePrinterNodetoXML(const std::vector<PrinterInfo>& list, xmlDoc* doc, xmlNode* parent);
    // The name the list shows: the full model name, the manufacturer's or the brand's printer.
    static std::wstring DisplayName(const PrinterInfo& entry);

private:
    using Handler = void (CDeviceListHomeView::*)(std::wstring data, std::wstring& answer);

    CDeviceListHomeView();
    void InitEventMap();
    void OnLoadOffline(std::wstring data, std::wstring& answer);
    void OnLoadStatus(std::wstring data, std::wstring& answer);
    void OnGetSelDevice(std::wstring data, std::wstring& answer);
    void OnSetSelDevice(std::wstring data, std::wstring& answer);
    void OnSelRefreshedDevice(std::wstring data, std::wstring& answer);
    // Calls the page's "RefreshDeviceList" with the document.
    void PushList(const std::wstring& xml);

    IUIManager* m_ui = nullptr;
    std::map<std::wstring, Handler> m_events;
    DeviceList* m_list = nullptr;
    std::unique_ptr<HomeDeviceListAccess> m_access;
};
