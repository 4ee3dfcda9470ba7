#include "CTavTaskNotifyCallback.h"

#include "CExecSnaprel.h"
#include "UsbPrintRecord.h"

#include "Config/IConfigMgr.h"
#include "OEMFramework/COEMManager.h"
#include "common/Registry.h"
#include "launch/ProgramLaunch.h"
#include "plat/folders.h"
#include "plat/path.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"

#include <vector>

namespace {

constexpr ULONG kMonitorBuffer = 4096;
constexpr ULONG kDataBytes = 8;

// The program of the file name in this program's folder, with the arguments, started there.
void startBeside(const std::wstring& fileName, const std::vector<std::wstring>& arguments)
{
    const std::filesystem::path folder = plat::programDir();
    if (!ProgramLaunch::Start(folder / plat::toPath(fileName), arguments, folder))
        plat::trace(L"Snaprel: could not start " + fileName);
}

// A model's name for comparing: the model a device text or name gives, up to its first blank ("AB-100
// Series" and "MDL:AB-100;" are one model), lower-cased.
std::wstring comparableModel(const std::wstring& text)
{
    const std::wstring model = snaprel::ModelFromDeviceId(text);
    return plat::toLowerAscii(model.substr(0, model.find(L' ')));
}

// Whether the user's saved device list holds the task's device: an entry on its port whose model
// (its model name, else its device ID's) is the task's, so that a task left by a removed device acts
// for no other device later listed on that port; an entry that names no model is taken by its port.
// The list is read again for each event, as it may have changed since the last one.
bool deviceListed(const std::wstring& portName, const std::wstring& deviceText)
{
    IConfigMgr::IInitConfigMgr();
    std::wstring list;
    if (IConfigMgr::IGetConfigData(1, L"UI", L"devicelist", list) != 0 || list.empty())
        return false;
    const plat::xml::ParseResult r = plat::xml::parseMemory(plat::toUtf8(list));
    if (!r)
        return false;
    const std::wstring wanted = plat::toLowerAscii(portName);
    const std::wstring model = comparableModel(deviceText);
    for (xmlNode* printer : plat::xml::selectAll(r.doc.get(), "//printerinfo")) {
        if (plat::toLowerAscii(plat::fromUtf8(plat::xml::attributeOr(printer, "portname"))) != wanted)
            continue;
        std::wstring named = plat::fromUtf8(plat::xml::attributeOr(printer, "modelname"));
        if (named.empty())
            named = plat::fromUtf8(plat::xml::attributeOr(printer, "deviceid"));
        if (named.empty() || comparableModel(named) == model)
            return true;
    }
    return false;
}

} // namespace

// The OEM values and the paths built from them.
CTavTaskNotifyCallback::CTavTaskNotifyCallback(plat::com::LocalServerModule* module)
    : m_module(module), m_root(L"HKCU")
{
    if (m_module != nullptr)
        m_module->Lock();
    COEMManager oem;
    oem.Initialize();
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.registry.properties.userkeyproduct", m_productKey);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.registry.properties.userkey", m_userKey);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_name", m_productName);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.apppaths.properties.qvrapp_exe_name",
                         m_applicationExe);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.apppaths.properties.pennant_exe_name", m_pennantExe);
    oem.UnInitialize();
    m_basePath = m_root + L"\\" + m_productKey;
    m_portNumberPath = m_basePath + L"\\portnumber";
    m_modelNamePath = m_basePath + L"\\mdlname";
    m_balloonTimePath = m_basePath + L"\\apoballoonshowtime";
}

// Gives the module's lock back.
CTavTaskNotifyCallback::~CTavTaskNotifyCallback()
{
    if (m_module != nullptr)
        m_module->Unlock();
}

// The monitor record, then the request of the event's data.
HRESULT CTavTaskNotifyCallback::OnEventNotify(ULONG, ULONG, ITavTaskInfo* task)
{
    CExecSnaprel exec;
    if (task == nullptr)
        return E_FAIL;
    ComPtr<ITavTaskInfo> held(task);
    std::vector<BYTE> monitor(kMonitorBuffer);
    ULONG size = kMonitorBuffer;
    snaprel::MonitorRecord record;
    if (FAILED(task->GetMonitor(kMonitorBuffer, monitor.data(), &size)) || size > kMonitorBuffer ||
        !snaprel::ReadMonitorRecord(monitor.data(), size, record))
        return E_FAIL;
    if (record.type == snaprel::kTrayMessageMonitor) {
        TrayMessageAction();
        return S_OK;
    }
    if (record.deviceText.empty() || record.portName.empty())
        return E_FAIL;
    BYTE data[kDataBytes] = {};
    ULONG dataSize = kDataBytes;
    if (FAILED(task->GetData(kDataBytes, data, &dataSize)))
        return E_FAIL;
    // A task outliving its device's entry in the list acts for no device.
    if ((data[7] == 1 || data[7] == 2 || data[6] == 1) && !deviceListed(record.portName, record.deviceText)) {
        plat::trace(L"Snaprel: no device of port " + record.portName + L" is in the device list; nothing is done");
        return S_OK;
    }
    if (data[7] == 1 || data[7] == 2)
        exec.InvokeScreenPrint(record.deviceText, record.portName, data[7]);
    else if (data[6] == 1)
        AutoPowerOffNotice(record.portName, record.deviceText);
    return S_OK;
}

// Statuses change nothing.
HRESULT CTavTaskNotifyCallback::OnStatusNotify(ULONG, ULONG, ITavTaskInfo*)
{
    return S_OK;
}

// The stored port, the main program, the balloon's time.
void CTavTaskNotifyCallback::TrayMessageAction()
{
    std::wstring port, model;
    Registry::ReadValue(m_portNumberPath, port);
    Registry::ReadValue(m_modelNamePath, model);
    std::vector<std::wstring> arguments;
    if (!port.empty())
        arguments = {L"/T=2", L"/P=" + port};
    startBeside(m_applicationExe, arguments);
    Registry::WriteDWORD(m_balloonTimePath, 0);
}

// The two values under the product's key (made when missing), then the tray configurator.
void CTavTaskNotifyCallback::AutoPowerOffNotice(const std::wstring& portName, const std::wstring& deviceText)
{
    plat::RegKey key;
    if (key.create(HKEY_CURRENT_USER, m_productKey) != ERROR_SUCCESS)
        return;
    key.setString(L"portnumber", portName);
    key.setString(L"mdlname", deviceText);
    key.close();
    startBeside(m_pennantExe, {L"/show_ballon_APO", L"/i"});
}
