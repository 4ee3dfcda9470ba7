// A detail group: fills one section of an information document from the selected device.
#pragma once

namespace QVR::DetailInfo {

class ISubgrpMgr;

class ISubGroup {
public:
    virtual ~ISubGroup() = default;
    // Registers with the manager and takes its document; 1.
    virtual int InitGroup(ISubgrpMgr* manager) = 0;
    // Runs the handler of the event; 0 for an event the group does not take.
    virtual int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                        wchar_t* result) = 0;
};

} // namespace QVR::DetailInfo
