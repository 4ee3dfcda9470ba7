// The cover page's defaults in the user's registry store.
#include "CoverPageInfo.h"
#include "plat/path.h"

#include <faxcommon/RegistryUtil.h>

#include <QLocale>

#include <algorithm>
#include <filesystem>

namespace {

constexpr const wchar_t* kKey = L"SOFTWARE\\CALDER\\PC Fax\\CoverDefaults";

} // namespace

std::wstring CoverPageInfo::FormatDate() const
{
    return QLocale().toString(Date.date(), QLocale::ShortFormat).left(59).toStdWString();
}

bool LoadCoverDefaults(CoverPageInfo& info)
{
    HKEY key = faxutil::RegOpenSubKey(HKEY_CURRENT_USER, kKey, KEY_READ);
    if (!key)
        return false;
    const auto dword = [&](const wchar_t* name, DWORD def) { return faxutil::RegReadDword(key, nullptr, name, def); };
    const auto text = [&](const wchar_t* name, const std::wstring& def) {
        return faxutil::RegReadString(key, nullptr, name, def);
    };
    info.SaveAsDefault = dword(L"_$SaveAsDefault", 1) != 0;
    info.Language = static_cast<WORD>(dword(L"Language", info.Language) & 0xFFFF);
    const std::wstring style = text(L"Style", info.Style);
    if (std::find(std::begin(kCoverStyles), std::end(kCoverStyles), style) != std::end(kCoverStyles))
        info.Style = style;
    if (dword(L"_Use", info.IsEmpty() ? 0 : 1) == 0) {
        info.From.clear();
        info.To.clear();
        info.Subject.clear();
        info.Message.clear();
    } else {
        info.From = text(L"From", info.From);
        info.To = text(L"To", info.To);
        info.Subject = text(L"Subject", info.Subject);
        info.Message = text(L"Message", info.Message);
    }
    const DWORD pos = dword(L"LogoPos", info.LogoPos);
    if (pos <= 8)
        info.LogoPos = pos;
    const std::wstring logo = text(L"LogoFile", info.LogoFile);
    std::error_code ec;
    if (std::filesystem::is_regular_file(plat::toPath(logo), ec))
        info.LogoFile = logo;
    const float zoom = static_cast<float>(dword(L"Zoom", static_cast<DWORD>(info.Zoom * 1000))) / 1000.0f;
    info.Zoom = std::clamp(zoom, 0.099999994f, 10.0f);
    plat::regCloseKey(key);
    return true;
}

bool SaveCoverDefaults(const CoverPageInfo& info)
{
    HKEY key = faxutil::RegCreateSubKey(HKEY_CURRENT_USER, kKey, KEY_ALL_ACCESS);
    if (!key)
        return false;
    const auto dword = [&](const wchar_t* name, DWORD value) {
        return SUCCEEDED(faxutil::RegWriteDword(key, nullptr, name, value));
    };
    const auto text = [&](const wchar_t* name, const std::wstring& value) {
        return SUCCEEDED(faxutil::RegWriteString(key, nullptr, name, value));
    };
    bool ok = dword(L"_$SaveAsDefault", info.SaveAsDefault ? 1 : 0);
    if (ok && info.SaveAsDefault) {
        const CoverPageInfo empty;
        const CoverPageInfo& texts = info.IsEmpty() ? empty : info;
        ok = dword(L"Language", info.Language) && text(L"Style", texts.Style) &&
             dword(L"_Use", info.IsEmpty() ? 0 : 1) && text(L"From", texts.From) && text(L"To", texts.To) &&
             text(L"Subject", texts.Subject) && text(L"Message", texts.Message) &&
             dword(L"LogoPos", info.LogoPos) && text(L"LogoFile", texts.LogoFile) &&
             dword(L"Zoom", static_cast<DWORD>(info.Zoom * 1000));
    }
    plat::regCloseKey(key);
    return ok;
}
