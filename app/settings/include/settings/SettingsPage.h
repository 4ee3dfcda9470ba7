// The pattern every settings page follows: its group of the device document becomes a page document
// for its style sheet, its values go back to the device, and it answers the page script's
// dependency questions. A page is fixed by a few parameters and a table of its events.
#pragma once

#include <string>
#include <vector>

#include <libxml/tree.h>

#include "uimanager/ILogicClass.h"

class DependencyEngine;
class DeviceData;

namespace QVR::DevSett {

class DeviceSettingsMgr;

class SettingsPage : public ILogicClass {
public:
    // What fixes a page.
    struct Parameters {
        std::wstring name;             // registration name with the manager
        std::wstring file;             // page document file under "UIScripts"
        std::wstring group;            // the group's element below QVRInfo or PrinterSettingsInfo
        std::wstring root;             // the page document's root element
        std::wstring styleSheet;       // the page document's style sheet
        std::wstring legacyGroup = {}; // the group below PrinterSettingsInfo when it has another name
    };
    // One event of the page's table.
    struct Event {
        const wchar_t* name;
        int (SettingsPage::*handler)(const wchar_t* data, wchar_t* answer);
    };

    explicit SettingsPage(Parameters parameters);

    // Keeps the manager and registers the page with it.
    virtual void SetManager(DeviceSettingsMgr* manager);
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    // Runs the handler of the event named exactly so; 0 and the answer untouched for none.
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // Writes the page document from the device document and rebuilds the dependency document;
    // false when it could not be saved.
    virtual bool SaveToXML(const std::wstring& document);
    // Builds the save document from the page data and sends it; 1 sent, 0 not.
    virtual int OnPageSave(const wchar_t* data, wchar_t* answer);

    const std::wstring& GetPagePath() const { return pagePath_; }
    const std::wstring& GetDependencyDocument() const { return dependencies_; }

    // The save document of page data for the device ("QVRInfo" in place of "PrinterSettingsInfo"
    // for a device with the configuration document).
    static std::wstring BuildSaveDocument(const std::wstring& data, const DeviceData& device);
    // The dependency document of a page document whose root element has that name.
    static std::wstring BuildDependencies(DeviceSettingsMgr* manager, const std::wstring& pageDocument,
                                          const std::wstring& rootName);
    static std::wstring BuildDependencies(DependencyEngine* engine, const std::wstring& pageDocument,
                                          const std::wstring& rootName);
    // The same over a parsed page document (null when it did not parse).
    static std::wstring BuildDependencies(DependencyEngine* engine, xmlDoc* pageDocument,
                                          const std::wstring& rootName);
    // The answer of a dependency request ("<depends><entity>..</entity><condition>..</condition>").
    static bool ResolveDependency(DeviceSettingsMgr* manager, const wchar_t* data, wchar_t* answer);
    static bool ResolveDependency(DependencyEngine* engine, const wchar_t* data, wchar_t* answer);
    // Writes a page text as a file (folder made first, an old file removed first); false on failure.
    static bool SavePageDocument(const std::wstring& text, const std::wstring& path);
    // The same for a parsed page text (null when it did not parse: only the old file is removed).
    static bool SavePageDocument(xmlDoc* page, const std::wstring& path);
    // The page text around its content: header, content, XMLVersion only after content, closing tag.
    static std::wstring WrapPageText(xmlDoc* document, const std::wstring& content, const std::wstring& root,
                                     const std::wstring& styleSheet);
    // The markup of every child node of the first node on the path; empty when there is none.
    static std::wstring GroupChildren(xmlDoc* document, const std::wstring& groupPath);
    // "//QVRInfo/<group>", or "//PrinterSettingsInfo/<legacy group>" for a device without the
    // configuration document (the same group when no legacy name is given).
    static std::wstring GroupPath(const DeviceData& device, const std::wstring& group,
                                  const std::wstring& legacyGroup = L"");
    // Sends the save document of page data to the device and answers with `result`; 1 sent, 0 not,
    // and the bare "TRUE" with 1 without a manager.
    static int SaveValues(DeviceSettingsMgr* manager, const DeviceData& device, const wchar_t* data,
                          wchar_t* answer);
    // Sends a document through the transport of the device; `answer` gets the log-in elements of a
    // network upload. `waitMs` is the pause of a USB send.
    static bool SendDocument(DeviceSettingsMgr* manager, const DeviceData& device,
                             const std::wstring& document, std::wstring& answer, unsigned waitMs = 0);
    // Presses the element of that name ("<name CURRENT="PRESSED" />"); false when the device does
    // not answer, the name cannot stand as an element name or the send fails.
    static bool SendPressDocument(DeviceSettingsMgr* manager, const DeviceData& device,
                                  const std::wstring& name, unsigned waitMs);
    // Copies a dependency answer whole; one too long for the buffer keeps only its leading whole
    // "dependency" entries, and a resolve answer that does not fit leaves the empty text.
    static void PutDependencyAnswer(wchar_t* answer, const std::wstring& text);

protected:
    // The page's events, looked up in order.
    virtual const std::vector<Event>& Events() const;
    // The selected device; uniqueid 0 for none.
    DeviceData SelectedDevice() const;
    // The page text: header, the group's children (and XMLVersion after content), closing tag.
    std::wstring BuildPageText(const std::wstring& document, const std::wstring& groupPath,
                               const std::wstring& root, const std::wstring& styleSheet) const;
    // The page's content taken from a parsed device document: the group's children by default.
    virtual std::wstring PageContent(xmlDoc* document, const std::wstring& groupPath) const;
    // The group path of the selected device: under QVRInfo or PrinterSettingsInfo.
    std::wstring GroupPath(const std::wstring& group) const;
    // "<AM STRING='..'/><PM STRING='..'/>" with the translations of "AM" and "PM", escaped.
    std::wstring TimeLabels() const;
    // Presses the element on the selected device (the UI manager's locked query), with the pause of a
    // USB send; nonzero when the command was sent.
    int PressOnSelectedDevice(const std::wstring& name, unsigned usbPauseMs) const;
    // The events of a page without dependency rules: load, save and default.
    static const std::vector<Event>& PlainEvents();
    // Sends a save document through the transport of the device; `answer` gets the page answer.
    int SendSaveDocument(const std::wstring& data, std::wstring& answer);

    int OnPageLoad(const wchar_t* data, wchar_t* answer);
    int OnSave(const wchar_t* data, wchar_t* answer);
    int OnGetDependency(const wchar_t* data, wchar_t* answer);
    int OnResolveDependency(const wchar_t* data, wchar_t* answer);

    Parameters parameters_;
    std::wstring pagePath_;
    std::wstring dependencies_;
    IUIManager* uiManager_ = nullptr;
    DeviceSettingsMgr* manager_ = nullptr;
};

} // namespace QVR::DevSett
