#include "PreferencesFile.h"

#include <algorithm>
#include <optional>

#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/XmlText.h"
#include "plat/secret.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"

namespace fs = std::filesystem;

namespace {

// The text of the element at the path; nothing when it is missing.
std::optional<std::wstring> textAt(const MsXmlWrapper& doc, const std::wstring& path)
{
    std::wstring text;
    if (doc.SelectText(path, text) != 0)
        return std::nullopt;
    return text;
}

// A tray entry: "0" off, "1" on, anything else (or missing) unchanged.
void readEntry(const MsXmlWrapper& doc, const wchar_t* name, bool& entry)
{
    std::optional<std::wstring> text = textAt(doc, std::wstring(L"/preferences/trayicon/") + name);
    if (text == L"0")
        entry = false;
    else if (text == L"1")
        entry = true;
}

// One log-in: in use exactly for "1"; user id and password when present, the password decoded.
void readLogin(const MsXmlWrapper& doc, const std::wstring& name, PreferenceRecord::Login& login)
{
    const std::wstring base = L"/preferences/" + name + L"/";
    login.inUse = textAt(doc, base + L"use") == L"1";
    if (std::optional<std::wstring> id = textAt(doc, base + L"userid"))
        login.userId = *id;
    if (std::optional<std::wstring> stored = textAt(doc, base + L"password")) {
        plat::wipeSecret(login.password);
        login.password = plat::unprotectSecret(*stored, PreferencesFile::PasswordBinding(name));
        plat::wipeSecret(*stored);
    }
}

// The names the text form writes.
constexpr const char* kOwnElements[] = {"advanced", "accounting", "usermode", "showusermodepopup",
                                        "trayicon"};

// The XML of the existing file's top-level elements that the text form does not write.
std::wstring ForeignElements(const fs::path& file)
{
    plat::xml::ParseResult parsed = plat::xml::parseDocumentFile(file);
    xmlNode* root = parsed ? xmlDocGetRootElement(parsed.doc.get()) : nullptr;
    if (root == nullptr || std::string(reinterpret_cast<const char*>(root->name)) != "preferences")
        return {};
    std::wstring kept;
    for (xmlNode* child : plat::xml::childElements(root)) {
        const std::string name = reinterpret_cast<const char*>(child->name);
        if (std::find(std::begin(kOwnElements), std::end(kOwnElements), name) == std::end(kOwnElements))
            kept += plat::fromUtf8(plat::xml::serializeNode(child));
    }
    return kept;
}

// Applies a parsed preferences document to the record.
void apply(PreferenceRecord& record, const MsXmlWrapper& doc)
{
    if (std::optional<std::wstring> mode = textAt(doc, L"/preferences/usermode"))
        record.userMode = *mode;
    record.showUserModePopup = textAt(doc, L"/preferences/showusermodepopup") != L"0";
    if (textAt(doc, L"/preferences/trayicon/default") == L"0")
        record.trayDefault = false;
    else
        PreferencesFile::ResetTray(record);
    readEntry(doc, L"Wex", record.trayWex);
    readEntry(doc, L"toner_order", record.trayTonerOrder);
    readEntry(doc, L"alert_settings", record.trayAlertSettings);
    readEntry(doc, L"alert_list", record.trayAlertList);
    readEntry(doc, L"smartprnt_screen", record.trayScreenPrint);
    readLogin(doc, L"advanced", record.advanced);
    readLogin(doc, L"accounting", record.accounting);
}

// "<name>text</name>" with the text escaped.
std::wstring element(const wchar_t* name, const std::wstring& text)
{
    return XmlText::MakeTag(name, text);
}

// "<name>1</name>" or "<name>0</name>".
std::wstring flag(const wchar_t* name, bool on)
{
    return element(name, on ? L"1" : L"0");
}

// A log-in's element, its password protected; a password that cannot be protected is left out.
std::wstring login(const wchar_t* name, const PreferenceRecord::Login& l)
{
    std::wstring stored;
    if (!l.password.empty()) {
        if (std::optional<std::wstring> p =
                plat::protectSecret(l.password, PreferencesFile::PasswordBinding(name)))
            stored = *p;
        else
            plat::trace(L"PreferencesFile: a password could not be protected and is not stored");
    }
    return L"<" + std::wstring(name) + L">" + flag(L"use", l.inUse) + element(L"userid", l.userId) +
           element(L"password", stored) + L"</" + name + L">";
}

} // namespace

namespace PreferencesFile {

// The file's name and the element's path.
std::wstring PasswordBinding(const std::wstring& login)
{
    return L"preferences.xml/preferences/" + login + L"/password";
}

// "preferences.xml" in the data folder.
fs::path Path()
{
    std::wstring folder = FileUtil::GetAllUsersFolder();
    if (folder.empty())
        return {};
    return fs::path(plat::toUtf8(folder)) / "preferences.xml";
}

// The file's content, or the defaults when it cannot be read.
void Load(PreferenceRecord& record)
{
    const fs::path file = Path();
    if (file.empty() || !fs::is_regular_file(file)) {
        Reset(record);
        return;
    }
    MsXmlWrapper doc(plat::fromUtf8(file.string()), true);
    if (!doc.IsLoaded()) {
        Reset(record);
        return;
    }
    if (plat::xml::selectAll(doc.GetDocument().get(), "/preferences").empty())
        return;
    apply(record, doc);
}

// Applies the text when it parses.
bool Parse(PreferenceRecord& record, const std::wstring& text)
{
    MsXmlWrapper doc(text, false);
    if (!doc.IsLoaded())
        return false;
    apply(record, doc);
    return true;
}

// The fixed element order; "default" always "0".
std::wstring Serialize(PreferenceRecord& record)
{
    record.trayDefault = false;
    return L"<preferences>" + login(L"advanced", record.advanced) + login(L"accounting", record.accounting) +
           element(L"usermode", record.userMode) + flag(L"showusermodepopup", record.showUserModePopup) +
           L"<trayicon>" + flag(L"default", false) + flag(L"Wex", record.trayWex) +
           flag(L"toner_order", record.trayTonerOrder) + flag(L"alert_settings", record.trayAlertSettings) +
           flag(L"alert_list", record.trayAlertList) + flag(L"smartprnt_screen", record.trayScreenPrint) +
           L"</trayicon></preferences>";
}

// Serialized, parsed and saved over the file; what other programs keep in the file beside the
// preferences (the last user mode) stays, after them.
bool Save(PreferenceRecord& record)
{
    const fs::path file = Path();
    if (file.empty())
        return false;
    std::wstring text = Serialize(record);
    text.insert(text.size() - std::wstring(L"</preferences>").size(), ForeignElements(file));
    MsXmlWrapper doc(text, false);
    return doc.IsLoaded() && doc.Save(plat::fromUtf8(file.string()));
}

// The defaults of every field.
void Reset(PreferenceRecord& record)
{
    plat::wipeSecret(record.advanced.password);
    plat::wipeSecret(record.accounting.password);
    record = PreferenceRecord();
}

// The defaults of the tray fields.
void ResetTray(PreferenceRecord& record)
{
    const PreferenceRecord defaults;
    record.trayWex = defaults.trayWex;
    record.trayTonerOrder = defaults.trayTonerOrder;
    record.trayAlertSettings = defaults.trayAlertSettings;
    record.trayAlertList = defaults.trayAlertList;
    record.trayScreenPrint = defaults.trayScreenPrint;
    record.trayDefault = true;
}

} // namespace PreferencesFile
