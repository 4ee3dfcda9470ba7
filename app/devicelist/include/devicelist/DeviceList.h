// The process-wide device list: the active and inactive entries, the selection, the saved list and
// the data of the printer icons.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <libxml/tree.h>

#include "commands/ActionInfoList.h"
#include "common/EnrollScrPrtDevices.h"
#include "devicelist/DirectFunction.h"
#include "devicelist/PrinterInfo.h"
#include "devicelist/SelectedPrinterPair.h"

class UIConfigMgr;

class DeviceList {
public:
    // The process-wide device list, created on first call.
    static DeviceList* CreateInstance();
    // Destroys the process-wide device list; the next CreateInstance makes a new one.
    static void DeleteInstance();

    // Where window messages for the main window go (0x409 after a notifying save); the shell fills
    // it once the window exists. An empty function removes it.
    using MainWindowSink = std::function<void(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)>;
    static void SetMainWindowSink(MainWindowSink sink);
    static constexpr unsigned kDeviceListSaved = 0x409;
    // An entry's device came to be, or stopped being, in use by another program or user (wParam
    // its unique id, lParam 1 or 0).
    static constexpr unsigned kUsbInUseChanged = 0x41A;

    // Takes the UI configuration manager; true when it exists.
    bool InitConfig();

    // Copies the selected record out; valid is 1, or 0 when its unique id is 0.
    void GetSelectedPrinter(PrinterInfo& copy, int& valid);
    // Makes the entry the selected one (both copies).
    void AssignSelectedPrinter(const PrinterInfo& entry);
    // Stores the entry's status-fetch time in the active entries with its address, or, when none
    // has it, in the inactive ones; true when an entry was updated.
    bool UpdateStatusFetchTiming(const PrinterInfo& entry);

    // Appends an entry to the active or the inactive list.
    void AddEntry(const PrinterInfo& entry, bool active);
    // Replace the active or the inactive list.
    void SetActiveDeviceList(std::vector<PrinterInfo> list);
    void SetInactiveDeviceList(std::vector<PrinterInfo> list);
    // Marks the remembered selection, then appends copies of the active or inactive entries.
    void GetActiveDeviceList(std::vector<PrinterInfo>& list);
    void GetInactiveDeviceList(std::vector<PrinterInfo>& list);
    // Marks, in a list, the first spooler entry that is the remembered selection.
    void MarkSelectedEntry(std::vector<PrinterInfo>& list);
    // The remembered selection (the spooler's default printer).
    void SetRememberedSelection(const PrinterInfo& entry);
    // The record held inside the list: the selected entry as the list keeps it.
    PrinterInfo GetEmbeddedRecord();
    // Active plus inactive entries.
    int GetDeviceCount();
    // A copy of the entry with the id (active list first); the empty record when none has it.
    PrinterInfo FindDeviceUsingID(const int& id);
    // Stores the entry over the active or inactive entry with its unique id (and the selection).
    bool UpdateDevice(const PrinterInfo& entry);
    // Stores the entry over the active entry with its unique id; false when there is none.
    bool UpdateDeviceInDeviceList(const PrinterInfo& entry);
    // The unique id of the entry a port name, address or host name names; -1 when none.
    int GetDeviceUniqueId(const std::wstring& key);
    // Whether a network entry has the address, or the non-empty MAC address.
    bool IsNetworkPrinterExitsInList(const std::wstring& ip, const std::wstring& mac);
    // Whether a device found at the address is listed: a network entry has the address, or is the
    // found device by its identity and answered at its own address. A listed device that no longer
    // answers there and is found elsewhere has moved, and is not taken as listed.
    bool IsFoundDeviceListed(const std::wstring& ip, const PrinterInfo& found);
    // Whether the record is listed (the same device, or a network entry with its address).
    bool IsDeviceListed(const PrinterInfo& record, int& id, bool fullMatch);
    // The unique id of the entry that is the selected device; -1 when none.
    int GetSelectedDeviceId();
    // The unique id of the first active entry, else of the first inactive one; -1 when both are empty.
    int GetFirstDeviceId();

    // Numbers the records not yet listed and appends them to the active list (capabilities read)
    // or to the inactive list.
    void AddDevicesToList(const std::vector<PrinterInfo>& list, bool answered);
    // Adds discovered records through a status pass, selecting the first that answered. A record
    // of a listed network device (its identity) at another address moves that entry there: one
    // device is never listed twice.
    void AddPrintersfromDiscovery(std::vector<PrinterInfo> list);
    // A listed device that an add found at another address: the address it had and its entry.
    struct MovedDevice {
        std::wstring from;
        PrinterInfo entry;
    };
    // The devices the adds since the last call moved, in order; emptied.
    std::vector<MovedDevice> TakeMovedDevices();
    // Removes the entries with the ids; network devices and answering scan-to-PC devices are reported.
    void DeletePrintersFromDeviceList(const std::vector<int>& ids);
    // Tells the PC-scan settings, and for a network device the PC-fax settings, that a device is
    // gone; true.
    bool NotifyDeviceDeleted(const PrinterInfo& entry);

    // Selects the record: host resolution, capabilities and job accounting; `record` is updated.
    // The three steps below in turn.
    void SetSelectedItem(PrinterInfo& record, bool initial);
    // A selection taken in steps, so that the device is asked off the GUI thread: Begin makes the
    // record the selected one at once; Read asks the device (any thread; the record's status is
    // the one it goes by); Finish, on the GUI thread, stores what it found and copies it into
    // `record`.
    struct SelectionRead {
        PrinterInfo record;   // the record as read (capabilities, time-out, host)
        PrinterInfo selected; // what becomes the selected record (with the job accounting)
        bool initial = false;
        bool pending = false; // the first selection after the first fill
    };
    SelectionRead BeginSelection(const PrinterInfo& record, bool initial);
    void ReadSelection(SelectionRead& read);
    void FinishSelection(SelectionRead& read, PrinterInfo& record);
    // Refreshes and selects the entry with the id (above 0); its status goes to `status` and
    // `modelChanged` tells that its full model name changed. The result is RefreshDeviceStatus's.
    bool SelectDeviceById(const int& id, int& status, bool& modelChanged);
    // Asks the entry's probe for its status (and its fresh record); true when the status changed.
    bool RefreshDeviceStatus(PrinterInfo& entry);
    // Reads the record's capabilities into it.
    void GetDeviceCaps(PrinterInfo& record);
    // GetDeviceCaps, then the active entry is updated.
    void GetDeviceCapability(PrinterInfo& record);
    // Capabilities of every active entry.
    void RefreshActiveCapabilities();
    // Sets the record's time-out from its "TOUT" token when the record's own network device is in
    // power save, else to 1000 ms.
    void SetDeviceTimeout(PrinterInfo& record);
    // Stable order: answering, then spooler, then USB entries first.
    static void SortDevices(std::vector<PrinterInfo>& list);
    // Saves the list with notification; 0.
    int OnAlertSettingChange(const std::wstring& text);

    // Flags of the start-up and the screens.
    void SetFirstSelectionPending(bool pending);
    void SetAddedByDiscovery(bool added);
    // Set once the first fill of the list is done.
    void SetInitialLoadDone() { initialLoadDone_ = true; }
    bool IsInitialLoadDone() const { return initialLoadDone_; }
    // Set by the list view while it handles a change of selection; its status pass waits meanwhile.
    void SetBusyFlag() { busy_ = true; }
    bool GetBusyFlag() const { return busy_; }
    void ClearBusyFlag() { busy_ = false; }
    // Set by a screen's status pass when it starts; once cleared the pass stops before its next device.
    void SetListViewRefreshFlag() { listViewRefresh_ = true; }
    bool GetListViewRefreshFlag() const { return listViewRefresh_; }
    void ClearListViewRefreshFlag() { listViewRefresh_ = false; }
    void SetHomeRefreshFlag() { homeRefresh_ = true; }
    bool GetHomeRefreshFlag() const { return homeRefresh_; }
    void ClearHomeRefreshFlag() { homeRefresh_ = false; }

    // The saved list: writer and readers.
    void WritePrinterNodetoXML(const std::vector<PrinterInfo>& list, xmlNode*& node, xmlDoc* doc,
                               xmlNode* parent);
    bool SaveDeviceListToConfig(bool notify);
    void SaveSelectedPrinter(const PrinterInfo& entry);
    void LoadPrintersFromConfig(std::vector<PrinterInfo>& list, int& found);
    static void SetAllPrinterListFromConfig(const std::map<std::wstring, std::wstring>& attributes,
                                            std::vector<PrinterInfo>& list);
    bool LoadSelectedPrinter(const std::wstring& modelName);
    // Reads a saved list document into records; false when the text does not parse, which is then
    // kept aside in the suite's data folder before a save can replace it. Another path reads the
    // entries of another document (the saved selection's "/selectedprinter/printerinfo").
    static constexpr const char* kSavedListPath = "/devicelist/printerinfo";
    static bool ReadPrinterList(const std::wstring& text, std::vector<PrinterInfo>& list, int& found,
                                const char* path = kSavedListPath);
    // The saved list document of two lists (active then inactive), positions counted on.
    std::wstring BuildDeviceListXml(const std::vector<PrinterInfo>& active,
                                    const std::vector<PrinterInfo>& inactive);

    // The printer icon table.
    void SetUniqueModelNames(const std::vector<PrinterInfo>& list, const int& clear);
    bool GetDeviceIconInfoFromConfig();
    std::vector<std::pair<std::wstring, std::wstring>> GetPrinterStatePrefixes();
    std::map<std::wstring, std::wstring> GetModelIcons();
    std::map<std::wstring, std::wstring> GetUniqueModelNames();
    std::wstring GetIconFolder();
    std::wstring GetDefaultIconFile();
    std::wstring GetDefaultListViewIconFile();

    // Empties both lists and forgets the selection.
    void Clear();

    // Refresh and spooler synchronisation: every status asked again, the spooler's printers of the
    // maker's drivers brought in, gone ones removed, duplicates merged, the lists sorted. Always true.
    bool RefreshPrinterList();
    // One status pass over the active and the inactive list; each entry lands on the side its status says.
    void RefreshPrinterStatus();
    // Keeps the listed USB entries the spooler still has; the spooler list keeps the new ones only.
    void SetUSBPrintersFromSpool(std::vector<PrinterInfo>& spooler);
    // The same for the network entries that came from the spooler.
    void SetNetworkPrintersFromSpool(std::vector<PrinterInfo>& spooler);
    // Adds new spooler printers after a status pass, unsupported models left out.
    void AddNewPrintersFromSpool(const std::vector<PrinterInfo>& list);
    // The supported records first, then the legacy models among the others.
    void FilterUnSupportedDevices(std::vector<PrinterInfo>& list);
    // Removes the records that are not legacy models; true.
    bool RemoveUnSupportedDevices(std::vector<PrinterInfo>& list);
    // Whether the spooler's printers differ from the listed (source 1) or the saved ones.
    bool IsSpoolerListModified(int source);
    // Appends copies of the spooler entries of the list.
    static void GetSpoolerPrinterList(std::vector<PrinterInfo>& out, const std::vector<PrinterInfo>& list);
    // Whether every record of A has a partner in B and the sizes agree.
    static bool ComparePrinterLists(const std::vector<PrinterInfo>& a, const std::vector<PrinterInfo>& b);

    // Start-up: the first fill (once per run), the reload, the device information documents.
    bool AddInitialPrintersToDeviceList();
    void LoadInitialList(bool queryStatus);
    // Fetches the record's document on a worker of the list; returns at once.
    void StartDeviceInfoThread(const PrinterInfo& record);
    // Fetches the record's device information document and hands it to the device-information sink.
    void GetDeviceInfoXml(PrinterInfo& record);
    // Cuts the text after its first "</root>"; false for an empty text.
    static bool TrimAfterRootEnd(std::wstring& text);
    // Screen-print and power-off tasks of the active USB entries.
    void UpdateInitialDevicesScrPrnt();
    // The selected entry's screen-print task, made when it has none (an inactive entry only for
    // screen print); its number goes to the entry and the record, and the list is saved.
    void CreateSelectedScrPrtTask(PrinterInfo& record);
    // Clears the screen-print tasks and script folders of the Config.xml files of the folders ("|").
    bool UpdateScriptConfig(bool skip, const std::wstring& folders, bool keepTasks);
    // Waits for the device information workers started so far (each USB read tried once).
    void WaitForDeviceInfoThreads();
    // Waits until the first fill's USB reads have each been tried once, or `stopped` answers true;
    // false then. A pass that opens the USB devices waits so, as two opens of one device meet.
    bool WaitForUsbInfoReads(const std::function<bool()>& stopped);
    // Whether the entry's USB device was found held by another program or user.
    bool IsUsbInUse(int uniqueId);
    // Ends the USB reads at their next step and joins their worker.
    void StopUsbInfoReads();

    // Where device information documents go (document, root name, value types); the screens' texts
    // are taken from there. An empty function drops them.
    using DeviceInfoSink = std::function<void(const std::wstring& document, const std::wstring& root,
                                              const std::vector<std::wstring>& types)>;
    static void SetDeviceInfoSink(DeviceInfoSink sink);

    // Set while the UI manager rebuilds the list for a device change on the command line.
    void SetSpoolerSyncFlag() { spoolerSync_ = true; }
    void ClearSpoolerSyncFlag() { spoolerSync_ = false; }
    bool GetSpoolerSyncFlag() const { return spoolerSync_; }
    // The legacy model names of the start-up list builder.
    void SetLegacyModelNames(std::vector<std::wstring> names);
    std::vector<std::wstring> GetLegacyModelNames();
    // The screen-print enrolment object.
    EnrollScrPrtDevices& GetScrPrtEnroller() { return enroller_; }
    // The identifier counter (the last number handed out).
    int GetIdCounter();

    // Direct functions: reads the UI configuration's "directfunctions" into records and action
    // lists (always true), and a copy of the records in configuration order.
    bool GetDirectFunctionsActionInfo();
    std::vector<DirectFunction> GetDirectFunctions();
    // The action list of a kind (0 scan, 1 PC fax, 2 direct print, 3 colour manager, 4 web service).
    static constexpr int kActionListCount = 5;
    ActionInfoList& GetDirectFunctionActions(int kind) { return actionLists_[kind]; }
    // The launches for the selected device; each shows its own messages. Scan, PC fax and colour
    // manager answer 1 when the program was started, else 0; kind 0 is the Lumora program, 1 the
    // Halvory program.
    int LaunchScanApplication();
    int RunScanApplication(int kind, const std::wstring& path);
    int LaunchFaxApplication();
    // Runs the web-service actions; their result, no message.
    bool LaunchPyloFunction();
    int LaunchHuelApplication();
    // Starts the live-update program in recovery mode when the identifier reports it; 1 when started.
    int CheckRecoveryMode(const std::wstring& deviceId);

    ~DeviceList();

private:
    DeviceList();
    // Hands a message to the main window's sink, if one is set.
    static void PostToMainWindow(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

    // The entry with the id in either list, or null; the lock is held by the caller.
    PrinterInfo* findLocked(int id);
    // The first fill's USB reads on their worker: each entry once, then the ones found in use again
    // until they are read or the list stops them.
    enum class UsbRead { read, inUse, failed };
    void StartUsbInfoReads(std::vector<PrinterInfo> entries);
    void UsbInfoReads(std::vector<PrinterInfo> entries);
    UsbRead ReadUsbInfo(const PrinterInfo& record);
    void SetUsbInUse(int uniqueId, bool inUse);
    // How long the USB worker waits before it tries a device found in use again.
    static constexpr int kUsbRetryMs = 3000;

    std::mutex lock_;
    UIConfigMgr* config_ = nullptr;
    std::vector<PrinterInfo> active_;
    std::vector<PrinterInfo> inactive_;
    SelectedPrinterPair selected_;
    PrinterInfo remembered_;
    int idCounter_ = 1;
    int position_ = 0;
    bool firstSelectionPending_ = false;
    bool addedByDiscovery_ = false;
    std::vector<MovedDevice> moved_;
    // Read by status-pass workers before each device, so they need no lock.
    std::atomic<bool> initialLoadDone_{false};
    std::atomic<bool> busy_{false};
    std::atomic<bool> listViewRefresh_{false};
    std::atomic<bool> homeRefresh_{false};
    std::atomic<bool> spoolerSync_{false};
    std::vector<std::wstring> legacyModels_;
    EnrollScrPrtDevices enroller_;
    std::mutex workersLock_;
    std::vector<std::thread> workers_; // device information fetches, joined before the list goes
    std::mutex usbLock_;
    std::condition_variable usbWake_;
    std::thread usbReader_; // the USB reads, joined before the list goes
    bool usbStop_ = false;
    bool usbTried_ = true; // every USB read of the fill tried once
    std::set<int> usbInUse_;

    std::map<std::wstring, std::wstring> uniqueModelNames_;
    std::map<std::wstring, std::wstring> modelIcons_;
    std::vector<std::pair<std::wstring, std::wstring>> statePrefixes_; // in document order
    std::wstring iconFolder_;
    std::wstring defaultIcon_;
    std::wstring defaultIconLv_;

    // Upper-cased direct-function id to the index of its action list.
    const std::map<std::wstring, int> functionTable_{{L"PCSCAN", 0}, {L"RADOR", 1}, {L"PDFPRINT", 2},
                                                     {L"HUELO", 3}, {L"PYLO", 4},   {L"HUEL", 3}};
    std::vector<DirectFunction> directFunctions_;
    ActionInfoList actionLists_[kActionListCount];
};
