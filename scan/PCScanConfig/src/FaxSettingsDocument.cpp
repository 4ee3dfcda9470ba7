#include "FaxSettingsDocument.h"

#include "ProgramStarter.h"
#include "ScanToPCMonitor.h"

#include "common/StringUtil.h"
#include "common/XmlText.h"

#include <plat/text.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace PCScanConfig {

namespace {

bool same(const std::wstring& a, const wchar_t* b)
{
    return StringUtil::CompareNoCase(a, b) == 0;
}

// Copies text into a zero-terminated UTF-16 field of `capacity` units, cut before a unit that
// would not fit with its terminator (never inside a surrogate pair).
void copyField(const std::wstring& text, void* field, std::size_t capacity)
{
    std::u16string wide = plat::toUtf16(text);
    std::size_t n = std::min(wide.size(), capacity - 1);
    if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF)
        --n;
    wide.resize(n);
    std::memcpy(field, wide.c_str(), (n + 1) * sizeof(char16_t));
}

} // namespace

// Read with the server's first-start values.
RaDorConfig LoadFaxSettings(const std::wstring& deviceKey)
{
    RaDorConfig settings(nullptr, kFaxSettingsDefaults);
    settings.Load();
    settings.SetCurrentDevice(deviceKey);
    return settings;
}

// One line, values escaped.
std::wstring GetFaxSettingsXml(const RaDorConfig& s)
{
    const wchar_t* decoration = same(s.nameFormat_, L".D.PDT")   ? L"1"
                                : same(s.nameFormat_, L".S.PDT") ? L"2"
                                                                 : L"0";
    return L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><pcfaxsettings>" + s.applicationListXml_ +
           L"<saveto>" + XmlText::Escape(s.saveFolder_) + L"</saveto><format><type>FORMAT_" +
           XmlText::Escape(s.imageType_) + L"</type><prefix>" + XmlText::Escape(s.prefix_) +
           L"</prefix><decoration>" + decoration + L"</decoration></format><actionaftersaving><notify>" +
           (s.alertOnFax_ != 0 ? L"1" : L"0") + L"</notify><toemail>0</toemail><application>" +
           (s.openOnFax_ != 0 ? L"1" : L"0") + L"</application></actionaftersaving></pcfaxsettings>";
}

// Field by field; unlisted values keep the caller's bytes.
void FillFaxProfile(const RaDorConfig& s, tagQVR_FAX_PROFILE& profile)
{
    profile.bFaxEnable = s.currentReceiving_ == 1 ? 1 : 0;
    if (same(s.imageType_, L"PDF"))
        profile.bImageType = 0;
    else if (same(s.imageType_, L"TIFF"))
        profile.bImageType = 1;
    if (same(s.nameFormat_, L"PDT"))
        profile.bPrefixType = 0;
    else if (same(s.nameFormat_, L".D.PDT"))
        profile.bPrefixType = 1;
    else if (same(s.nameFormat_, L".S.PDT"))
        profile.bPrefixType = 2;
    profile.bNotify = s.alertOnFax_ != 0 ? 1 : 0;
    copyField(s.saveFolder_, reinterpret_cast<char*>(&profile) + offsetof(tagQVR_FAX_PROFILE, szSaveLocation),
              2046);
    copyField(s.prefix_, reinterpret_cast<char*>(&profile) + offsetof(tagQVR_FAX_PROFILE, szFileNamePrefix),
              256);
}

// The device's task from the fax task data, deleted by the companion.
bool SetFax2PCStatus(const std::wstring& deviceKey, bool deleteFlag)
{
    if (!deleteFlag)
        return false;
    TavTaskMap tasks;
    std::wstring task;
    if (ScanToPCMonitor::LoadFaxTavTaskStatus(tasks) && ScanToPCMonitor::GetTavTaskId(deviceKey, tasks, task))
        StartTandry(task, 1);
    return false;
}

} // namespace PCScanConfig
