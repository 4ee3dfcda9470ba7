// One device as the scan-to-PC activation sees it, and its tagged parameter text that the page
// logic passes between handlers.
#pragma once

#include <string>

struct ScanActivationRecord {
    bool usb = false;
    std::wstring portorip;
    std::wstring deviceid;
    std::wstring model;
    std::wstring vid;
    std::wstring pid;
    bool autoauth = false;
    bool isDeviceLCD = true;
    // A network device's identity, where known: the main program sends to another device than the
    // selected one only where this one answers.
    std::wstring serialnumber;
    std::wstring macaddress;

    // "<usb>", "<portorip>", "<deviceid>", "<isDeviceLCD>", "<vid>", "<pid>", "<model>" in this order,
    // then "<serialnumber>" and "<macaddress>" where not empty.
    std::wstring ToParamText() const;
    // Reads the tags back (a missing tag leaves its field); the panel type comes from the profile
    // manager's capabilities, not from the text. Always true.
    bool FromParamText(const std::wstring& text);
};
