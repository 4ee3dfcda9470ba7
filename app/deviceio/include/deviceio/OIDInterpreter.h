// Reads a network device's values by the symbolic keys of OID.xml, or walks a subtree by identifier.
#pragma once

#include <string>

#include "deviceio/ISNMPDevice.h"
#include "deviceio/SNMPWrapper.h"

namespace QVR::DeviceIO {

class OIDInterpreter : public ISNMPDevice {
public:
    OIDInterpreter();
    ~OIDInterpreter() override;

    // A SINGLE key reads one object in its input form, a GROUP key walks its subtree; 0 for a key
    // without a known type.
    int ReadByKey(const std::wstring& key, OidValueMap& values, int* deviceAnswers) override;
    int SetDevice(std::wstring address) override;
    // Walks the subtree below `root` into `values`.
    int WalkOid(std::wstring root, OidValueMap& values, int* deviceAnswers);
    // 1 when the device answers its status object, else 0.
    int DeviceAnswers();

private:
    SNMPWrapper m_wrapper;
};

} // namespace QVR::DeviceIO
