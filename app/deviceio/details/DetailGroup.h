// What every detail group holds: the no-answer flag, its manager and document, the device and the
// two data sources it sends its commands to.
#pragma once

#include "DetailResults.h"
#include "DetailedInfo_NWCom.h"
#include "DetailedInfo_USBCom.h"
#include "ISubGroup.h"
#include "ISubgrpMgr.h"
#include "common/DeviceData.h"

#include <cstddef>
#include <string>

namespace QVR::DetailInfo {

class DetailGroup : public ISubGroup {
public:
    // Stores the manager, registers under the name and copies the document; 1.
    int InitGroupAs(ISubgrpMgr* manager, const std::wstring& name);
    // Copies the device and keeps both sources; 1.
    int SetDevice(const DeviceData& device, DetailedInfo_NWCom* network, DetailedInfo_USBCom* usb);
    // The network source for a network device, the USB source otherwise. A worker whose device
    // exchanges were told to stop (DeviceIO's FetchStop) sends none: no answer, the flag set.
    bool ExecuteCmd(const std::wstring& command, DetailResults& results, int* noAnswer);
    // The status-monitor reader of the device's source; null without one or once told to stop.
    QVR::DeviceIO::StatusMonitorInfoReader* SourceReader(const DeviceData& device);

    // Set by the network source when the device does not answer; a group that stops on it leaves it
    // at 1 for its manager, which reads and clears it after the event.
    int noAnswer = 0;

protected:
    // Stops a load on the no-answer flag: the flag at 1 for the manager; 0, the handler's answer.
    int stopped();

    ISubgrpMgr* m_manager = nullptr;
    DocumentInfo m_document;
    DeviceData m_device;
    DetailedInfo_NWCom* m_network = nullptr;
    DetailedInfo_USBCom* m_usb = nullptr;
};

// Every double quote removed.
std::wstring WithoutQuotes(std::wstring text);
// The translation of a text (the application's strings, or those of `module` when given); the text
// itself when there is none.
std::wstring Translated(const std::wstring& text, int module = 0);

// Copies a text into a caller's buffer of `size` characters, cut to fit.
void CopyInto(wchar_t* buffer, std::size_t size, const std::wstring& text);
// A file of the data folder's UIScripts.
std::wstring ScriptsFile(const char* name);

} // namespace QVR::DetailInfo
