// The PC-fax settings of this user as the configuration server reads them from
// "<data>/FaxConfig/pcfaxconfig.xml" (the PC-fax settings plug-in's file): where and how received
// faxes are stored, and which devices send them here; the fax profile record and the scan
// program's fax settings document built from them.
#pragma once

#include <list>
#include <string>

#include "PCScanConfig/QVRPCScanConfigTypes.h"

namespace PCScanConfig {

class RADorConfig {
public:
    RADorConfig();

    // Reads the file, defaults for a part it lacks. Always true.
    bool Load();
    // Selects the device and recomputes both flags.
    void SelectDevice(const std::wstring& deviceKey);
    // Replaces the file whole with the settings and the selection applied, keeping the
    // application list; false leaves the old file.
    bool Save();
    // The "pcfaxsettings" document.
    std::wstring GetSettingsXml() const;
    // The storage settings given to the record; fields whose source has no listed value keep what
    // the caller put there, texts too long for their field are cut at a character.
    void FillFaxProfile(tagQVR_FAX_PROFILE& profile) const;
    void LoadDefaults();
    // With the delete flag, asks the spooler companion to delete the device's fax task; the file is
    // not touched. Always false.
    bool SetFax2PCStatus(const std::wstring& deviceKey, bool deleteFlag);

    std::wstring fromName;
    std::wstring fromNo;
    int skipCoverPage = 0;
    std::wstring addressBook;
    std::wstring defaultDevice;
    bool isDefaultDevice = false;
    bool isReceivingDevice = false;
    std::wstring imageType;
    std::wstring location;
    std::wstring prefix;
    std::wstring nameFormat;
    int printFax = 0;
    int alertOnFax = 0;
    int openOnFax = 0;
    int doNothing = 0;
    std::wstring openWithAppId;
    std::wstring currentDevice;
    std::wstring filePath;
    std::list<std::wstring> receivingDevices;
    std::wstring applicationListXml;

private:
    void ReadCommon(const std::wstring& xml);
    void ReadDeviceList(const std::wstring& xml);
    void RecomputeFlags();
};

} // namespace PCScanConfig
