#include "pcscan/ScanActivationRecord.h"

#include "common/XmlText.h"
#include "pcscan/ScanProfileMgr.h"

// The seven tags one after another.
std::wstring ScanActivationRecord::ToParamText() const
{
    std::wstring text;
    XmlText::SetTagValue(text, L"usb", usb ? L"1" : L"0");
    XmlText::SetTagValue(text, L"portorip", portorip);
    XmlText::SetTagValue(text, L"deviceid", deviceid);
    XmlText::SetTagValue(text, L"isDeviceLCD", isDeviceLCD ? L"1" : L"0");
    XmlText::SetTagValue(text, L"vid", vid);
    XmlText::SetTagValue(text, L"pid", pid);
    XmlText::SetTagValue(text, L"model", model);
    if (!serialnumber.empty())
        XmlText::SetTagValue(text, L"serialnumber", serialnumber);
    if (!macaddress.empty())
        XmlText::SetTagValue(text, L"macaddress", macaddress);
    return text;
}

// The tags that are there; the panel type of the device loaded last.
bool ScanActivationRecord::FromParamText(const std::wstring& text)
{
    std::wstring value;
    if (XmlText::GetTagValue(text, L"usb", value))
        usb = value == L"1";
    XmlText::GetTagValue(text, L"portorip", portorip);
    XmlText::GetTagValue(text, L"deviceid", deviceid);
    XmlText::GetTagValue(text, L"vid", vid);
    XmlText::GetTagValue(text, L"pid", pid);
    XmlText::GetTagValue(text, L"model", model);
    XmlText::GetTagValue(text, L"serialnumber", serialnumber);
    XmlText::GetTagValue(text, L"macaddress", macaddress);
    isDeviceLCD = ScanProfileMgr::Instance()->caps_.lcdPanel_;
    return true;
}
