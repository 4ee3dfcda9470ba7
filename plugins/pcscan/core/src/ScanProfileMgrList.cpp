// ScanProfileMgr's profile list operations and its application list.
#include "pcscan/ScanProfileMgr.h"

#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"
#include "pluginframe/PluginModule.h"

#include <plat/text.h>
#include <plat/xml.h>

#include <algorithm>
#include <cwchar>
#include <utility>

namespace {

// Lower-cased as StringUtil lowers.
std::wstring lowered(std::wstring text)
{
    StringUtil::ToLower(text);
    return text;
}

// The number after the last "~" of an internal name, read as the C library reads one; 0 without.
long suffixOf(const std::wstring& name)
{
    std::size_t tilde = name.rfind(L'~');
    if (tilde == std::wstring::npos)
        return 0;
    return std::wcstol(name.c_str() + tilde + 1, nullptr, 10);
}

} // namespace

// The first exact match of the internal name.
ScanProfile* ScanProfileMgr::FindProfile(const std::wstring& name, std::wstring& displayName)
{
    for (auto& p : profiles_) {
        if (p->name == name) {
            displayName = p->displayName;
            return p.get();
        }
    }
    return nullptr;
}

// The exact display name, or the name with one more than the highest suffix of its look-alikes.
ScanProfile* ScanProfileMgr::ResolveProfileName(std::wstring& name)
{
    long highest = 0;
    for (auto& p : profiles_) {
        if (p->displayName == name)
            return p.get();
        if (StringUtil::CompareNoCase(p->displayName, name) == 0)
            highest = std::max(highest, suffixOf(p->name));
    }
    name += L"~" + std::to_wstring(highest + 1);
    return nullptr;
}

// A copy of the default profile under the suffixed name, selected.
bool ScanProfileMgr::AddProfile(const std::wstring& name, std::wstring& message)
{
    const std::wstring displayName = name;
    if (lowered(name) == L"default") {
        message = L"duplicate";
        return false;
    }
    std::wstring internalName = name;
    if (ResolveProfileName(internalName) != nullptr) {
        message = L"duplicate";
        return false;
    }
    std::wstring defaultName = L"Default";
    ScanProfile* base = ResolveProfileName(defaultName);
    if (base == nullptr) {
        message = L"duplicate";
        return false;
    }
    if (profiles_.size() > static_cast<std::size_t>(std::max(0, caps_.maxProfileNo_))) {
        message = L"exceed";
        return false;
    }
    auto copy = std::make_unique<ScanProfile>(*base);
    copy->name = internalName;
    copy->displayName = displayName;
    selectedProfileName_ = internalName;
    profiles_.push_back(std::move(copy));
    return true;
}

// The profile of the old display name takes the new one, with its suffix as internal name.
bool ScanProfileMgr::RenameProfile(const std::wstring& oldName, const std::wstring& newName)
{
    const std::wstring displayName = newName;
    std::wstring internalName = newName;
    if (ResolveProfileName(internalName) != nullptr || lowered(oldName) == L"default")
        return false;
    std::wstring old = oldName;
    ScanProfile* p = ResolveProfileName(old);
    if (p == nullptr)
        return false;
    p->name = internalName;
    p->displayName = displayName;
    return true;
}

// Removes the first profile of that internal name (ignoring case); true also when none matched.
bool ScanProfileMgr::DeleteProfile(const std::wstring& name)
{
    if (lowered(name) == L"default")
        return false;
    int i = IndexOfNoCase(name);
    if (i >= 0)
        profiles_.erase(profiles_.begin() + i);
    return true;
}

// Swaps with the one before, from the third place on.
bool ScanProfileMgr::MoveProfileUp(const std::wstring& name)
{
    int i = IndexOfNoCase(name);
    if (i < 2)
        return false;
    std::swap(profiles_[i], profiles_[i - 1]);
    return true;
}

// Swaps with the one after, from the second place on and not from the last.
bool ScanProfileMgr::MoveProfileDown(const std::wstring& name)
{
    int i = IndexOfNoCase(name);
    if (i < 1 || i + 1 >= static_cast<int>(profiles_.size()))
        return false;
    std::swap(profiles_[i], profiles_[i + 1]);
    return true;
}

// Every value of the default profile, the target's names kept.
bool ScanProfileMgr::ResetProfile(const std::wstring& name)
{
    std::wstring defaultName = L"Default";
    ScanProfile* base = ResolveProfileName(defaultName);
    std::wstring displayName;
    ScanProfile* target = FindProfile(name, displayName);
    if (base == nullptr || target == nullptr)
        return false;
    if (target != base)
        *target = *base;
    target->name = name;
    target->displayName = displayName;
    return true;
}

// The first internal name that is not "Default" ignoring case.
bool ScanProfileMgr::GetFirstUserProfileName(std::wstring& name) const
{
    for (const auto& p : profiles_) {
        if (lowered(p->name) != L"default") {
            name = p->name;
            return true;
        }
    }
    return false;
}

// The place of a profile by its internal name, ignoring case.
int ScanProfileMgr::IndexOfNoCase(const std::wstring& name) const
{
    for (std::size_t i = 0; i < profiles_.size(); ++i)
        if (StringUtil::CompareNoCase(profiles_[i]->name, name) == 0)
            return static_cast<int>(i);
    return -1;
}

// Destroys every profile.
void ScanProfileMgr::ClearProfiles()
{
    profiles_.clear();
}

// Destroys every application.
void ScanProfileMgr::ClearApplications()
{
    applications_.clear();
}

// The applications of the document from the first "application" on; a text that does not parse
// changes nothing.
void ScanProfileMgr::LoadApplicationList(const std::wstring& xml)
{
    MsXmlWrapper doc(xml, false);
    if (!doc.IsLoaded())
        return;
    ClearApplications();
    for (xmlNode* n = doc.SelectFirst(L"/applicationlist/application"); n != nullptr; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        auto app = std::make_unique<ScanApplication>();
        MsXmlWrapper::GetAttribute(n, L"id", app->id);
        MsXmlWrapper::GetAttribute(n, L"isdefault", app->isdefault);
        MsXmlWrapper::GetAttribute(n, L"nameonly", app->nameonly);
        for (xmlNode* c : plat::xml::childElements(n)) {
            const std::wstring childName = lowered(plat::fromUtf8(plat::xml::nameOf(c)));
            std::wstring* field = childName == L"name"       ? &app->name
                                  : childName == L"location" ? &app->location
                                  : childName == L"cmdline"  ? &app->cmdline
                                                             : nullptr;
            if (field != nullptr)
                *field = plat::fromUtf8(plat::xml::textOf(c));
        }
        applications_.push_back(std::move(app));
    }
}

// Each application's attributes and texts, escaped; the default program last when asked.
std::wstring ScanProfileMgr::GetApplicationListXml(bool withDefault) const
{
    std::wstring out = L"<applicationlist>";
    for (const auto& app : applications_) {
        std::wstring children;
        XmlText::SetTagValue(children, L"name", app->name);
        XmlText::SetTagValue(children, L"location", app->location);
        XmlText::SetTagValue(children, L"cmdline", app->cmdline);
        out += L"<application id=\"" + XmlText::EscapeAttribute(app->id) + L"\" isdefault=\"" +
               XmlText::EscapeAttribute(app->isdefault) + L"\" nameonly=\"" +
               XmlText::EscapeAttribute(app->nameonly) + L"\">" + children + L"</application>";
    }
    if (withDefault)
        out += L"<application id=\"defaultapp\"><name>Default Program</name></application>";
    return out + L"</applicationlist>";
}

// The default program alone, with the request traced.
int ScanProfileMgr::GetSupportedAppList(const std::wstring& formatKey, std::wstring& out) const
{
    ILogger* logger = PluginModule::Logger();
    if (logger != nullptr && PluginModule::Component() != nullptr) {
        logger->Write(PluginModule::Component(), 3, L"+ScanProfileMgr::GetSupportedAppList");
        logger->Write(PluginModule::Component(), 3, L"   >> param ='" + formatKey + L"'.");
    }
    out = L"<applicationlist><application id=\"defaultapp\">Default Program</application></applicationlist>";
    return 1;
}
