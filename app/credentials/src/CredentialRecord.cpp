// The device credential store over cred.xml and the PC-scan settings plug-in.
#include "credentials/CredentialRecord.h"

#include "common/FileUtil.h"
#include "common/XmlText.h"
#include "plat/named.h"
#include "plat/path.h"
#include "plat/replacefile.h"
#include "plat/secret.h"
#include "plat/text.h"
#include "plat/xml.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

namespace px = plat::xml;

// The lock every writer of the document takes around its read, change and write.
constexpr wchar_t kLockName[] = L"Local\\QVR.CredentialStore";
// How long a save waits for another writer before it fails.
constexpr DWORD kLockWaitMs = 10000;

// The section that holds a kind's entries below `preferences`.
const char* SectionOf(int kind)
{
    return kind == CredentialRecord::kDeviceLogin ? "deviceauth" : "advanced";
}

// Holds the store's lock for one save.
class StoreLock {
public:
    // Takes the lock; held() is false when it could not be had.
    StoreLock()
    {
        if (mutex_.create(kLockName) != ERROR_SUCCESS)
            return;
        plat::MutexWait w = mutex_.wait(kLockWaitMs);
        held_ = w == plat::MutexWait::acquired || w == plat::MutexWait::abandoned;
    }
    // Releases the lock.
    ~StoreLock()
    {
        if (held_)
            mutex_.release();
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool held() const { return held_; }

private:
    plat::NamedMutex mutex_;
    bool held_ = false;
};

// The parsed document and its section of the kind; a null section when either is missing.
struct Section {
    px::DocPtr doc;
    xmlNode* node = nullptr;
};

// The document a first save starts from when this user has none yet.
constexpr char kEmptyStore[] =
    "<?xml version=\"1.0\"?>\n<QVRConfig><preferences><deviceauth/><advanced><userid/><password/></advanced>"
    "</preferences></QVRConfig>\n";

// Opens the document and finds the kind's section below QVRConfig/preferences; a missing document reads
// as the empty one when `createMissing` is set.
Section OpenSection(const std::filesystem::path& path, int kind, bool createMissing = false)
{
    Section s;
    std::error_code ec;
    const bool missing = !std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    px::ParseResult parsed = missing && createMissing ? px::parseMemory(kEmptyStore, {.dropBlanks = true})
                                                      : px::parseDocumentFile(path);
    if (!parsed)
        return s;
    s.doc = std::move(parsed.doc);
    xmlNode* root = px::rootElement(s.doc.get());
    if (!px::isElementNamed(root, "QVRConfig"))
        return s;
    s.node = px::firstChildElement(px::firstChildElement(root, "preferences"), SectionOf(kind));
    return s;
}

// The first device entry whose `ip` is exactly the key; null when none.
xmlNode* FindDevice(xmlNode* deviceauth, const std::string& key)
{
    for (xmlNode* child : px::childElements(deviceauth)) {
        std::string ip;
        if (px::attribute(child, "ip", ip) && ip == key)
            return child;
    }
    return nullptr;
}

// Replaces an element's text; the value is stored as text, never read as markup.
void SetText(xmlNode* element, const std::wstring& value)
{
    xmlNodeSetContent(element, nullptr);
    const std::string utf8 = plat::toUtf8(value);
    xmlNodeAddContent(element, px::xs(utf8.c_str()));
}

// The name a stored password is bound to: its device entry's key, or the advanced section.
std::wstring PasswordBinding(int kind, const std::string& ip)
{
    return kind == CredentialRecord::kDeviceLogin ? L"deviceauth/device[" + plat::fromUtf8(ip) + L"]/password"
                                                  : L"advanced/password";
}

// Reads one attribute into `field` when present; a secret opens only under its binding.
void ReadAttribute(const xmlNode* n, const char* name, std::wstring& field, const std::wstring* binding)
{
    std::string value;
    if (px::attribute(n, name, value))
        field = binding ? plat::unprotectSecret(plat::fromUtf8(value), *binding) : plat::fromUtf8(value);
}

// Reads the text of one child element into `field` when it exists; a secret opens only under its
// binding.
void ReadElement(const xmlNode* parent, const char* name, std::wstring& field, const std::wstring* binding)
{
    if (const xmlNode* n = px::firstChildElement(parent, name)) {
        std::wstring text = plat::fromUtf8(px::textOf(n));
        field = binding ? plat::unprotectSecret(text, *binding) : text;
    }
}

// Seals again, bound to their entries, the device passwords an older version sealed unbound.
void BindOlderPasswords(xmlNode* deviceauth)
{
    for (xmlNode* child : px::childElements(deviceauth)) {
        std::string ip, password;
        if (!px::attribute(child, "ip", ip) || !px::attribute(child, "password", password))
            continue;
        if (auto bound = plat::resealSecret(plat::fromUtf8(password),
                                            PasswordBinding(CredentialRecord::kDeviceLogin, ip)))
            px::setAttribute(child, "password", plat::toUtf8(*bound));
    }
}

// Wipes a text that held a secret.
void Wipe(std::wstring& text)
{
    plat::wipeSecret(text);
}

} // namespace

// An unloaded record over this user's document.
CredentialRecord::CredentialRecord(ICredentialHost* host) : host_(host) {}

// The document in the UIScripts folder of the suite's data folder.
std::filesystem::path CredentialRecord::DocumentPath()
{
    return plat::toPath(FileUtil::GetAllUsersFolder()) / "UIScripts" / "cred.xml";
}

// Ready when the UI configuration is.
long CredentialRecord::Load()
{
    loaded_ = host_ != nullptr && host_->IsConfigReady();
    if (loaded_)
        path_ = DocumentPath();
    return loaded_ ? kOk : kFail;
}

// The caller's device key, else the selected device's IP address.
std::wstring CredentialRecord::DeviceKey(const LoginInfo& info)
{
    return info.deviceKey.empty() ? host_->SelectedDeviceIp() : info.deviceKey;
}

// Reads the kind's stored credentials, or its defaults when none are stored.
long CredentialRecord::LoadDeviceCredentials(int kind, LoginInfo& info)
{
    if (!loaded_)
        return kNotAvailable;
    const std::wstring key = DeviceKey(info);
    if (key.empty())
        return kNotAvailable;
    if (kind == kScanAccount)
        return LoadScanAccount(info);
    Section s = OpenSection(path_, kind);
    if (s.node == nullptr)
        return GetDefaultCredentials(kind, info);
    if (kind == kDeviceLogin) {
        const std::string ip = plat::toUtf8(key);
        xmlNode* entry = FindDevice(s.node, ip);
        if (entry == nullptr)
            return GetDefaultCredentials(kind, info);
        const std::wstring binding = PasswordBinding(kind, ip);
        ReadAttribute(entry, "userid", info.userId, nullptr);
        ReadAttribute(entry, "password", info.password, &binding);
        return kOk;
    }
    const std::wstring binding = PasswordBinding(kind, {});
    ReadElement(s.node, "userid", info.userId, nullptr);
    ReadElement(s.node, "password", info.password, &binding);
    return kOk;
}

// Writes the kind's credentials: changes the existing entry or adds one, then replaces the file.
long CredentialRecord::SaveDeviceCredentials(int kind, const LoginInfo& info)
{
    if (!loaded_)
        return kNotAvailable;
    const std::wstring key = DeviceKey(info);
    if (key.empty())
        return kNotAvailable;
    if (kind == kScanAccount)
        return SaveScanAccount(info);
    std::optional<std::wstring> password =
        plat::protectSecret(info.password, PasswordBinding(kind, plat::toUtf8(key)));
    if (!password)
        return kNotAvailable; // never stored in the clear
    StoreLock lock;
    if (!lock.held())
        return kNotAvailable;
    Section s = OpenSection(path_, kind, true);
    if (s.node == nullptr)
        return kNotAvailable;
    const std::string userId = plat::toUtf8(info.userId);
    const std::string secret = plat::toUtf8(*password);
    if (kind == kDeviceLogin) {
        const std::string ip = plat::toUtf8(key);
        xmlNode* entry = FindDevice(s.node, ip);
        if (entry == nullptr) {
            entry = px::appendElement(s.node, "device");
            px::setAttribute(entry, "userid", userId);
            px::setAttribute(entry, "password", secret);
            px::setAttribute(entry, "ip", ip);
        } else {
            if (xmlHasProp(entry, px::xs("userid")) != nullptr)
                px::setAttribute(entry, "userid", userId);
            if (xmlHasProp(entry, px::xs("password")) != nullptr)
                px::setAttribute(entry, "password", secret);
        }
        BindOlderPasswords(s.node);
    } else {
        if (xmlNode* n = px::firstChildElement(s.node, "userid"))
            SetText(n, info.userId);
        if (xmlNode* n = px::firstChildElement(s.node, "password"))
            SetText(n, *password);
    }
    const std::string bytes = px::serializeDoc(s.doc.get());
    return !bytes.empty() && plat::replaceFile(path_, bytes, 0600) ? kOk : kNotAvailable;
}

// The defaults of a kind.
long CredentialRecord::GetDefaultCredentials(int kind, LoginInfo& info)
{
    if (!loaded_)
        return kNotAvailable;
    info.userId.clear();
    Wipe(info.password);
    // A device log-in the user never gave has no user: none is made up for the device.
    if (kind == kScanAccount) {
        std::wstring reply;
        host_->SendScanEvent(L"getallowedcredentiallen", L"", reply);
        std::wstring len;
        XmlText::GetTagValue(reply, L"maxuseridlen", len);
        info.userId = CutToUtf8Budget(host_->ComputerName(), std::wcstol(len.c_str(), nullptr, 10));
    }
    return kOk;
}

// Cuts a name to the units that fit the byte budget at the name's average UTF-8 bytes per unit.
std::wstring CredentialRecord::CutToUtf8Budget(const std::wstring& name, long maxBytes)
{
    const std::u16string units = plat::toUtf16(name);
    if (units.empty())
        return name;
    long bytes = 0;
    for (char16_t u : units)
        bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    const long average = bytes / static_cast<long>(units.size());
    std::size_t keep = static_cast<std::size_t>(std::max(0L, maxBytes) / average);
    if (keep >= units.size())
        return name;
    if (keep > 0 && units[keep - 1] >= 0xD800 && units[keep - 1] < 0xDC00)
        --keep; // never half a pair
    return plat::fromUtf16(units.substr(0, keep));
}

// Asks the PC-scan settings plug-in for the scan account; its defaults when it gives none.
long CredentialRecord::LoadScanAccount(LoginInfo& info)
{
    std::wstring data;
    if (!info.deviceKey.empty())
        XmlText::SetTagValue(data, L"devicename", info.deviceKey);
    std::wstring reply;
    if (host_->SendScanEvent(L"get", data, reply) != 1 || reply.empty())
        return GetDefaultCredentials(kScanAccount, info);
    std::wstring userId;
    std::wstring password;
    XmlText::GetTagValue(reply, L"userid", userId);
    XmlText::GetTagValue(reply, L"password", password);
    info.userId = userId;
    info.password = password;
    Wipe(password);
    Wipe(reply);
    return kOk;
}

// Hands the scan account to the PC-scan settings plug-in.
long CredentialRecord::SaveScanAccount(const LoginInfo& info)
{
    std::wstring data;
    if (!info.deviceKey.empty())
        XmlText::SetTagValue(data, L"devicename", info.deviceKey);
    XmlText::SetTagValue(data, L"userid", info.userId);
    XmlText::SetTagValue(data, L"password", info.password);
    std::wstring reply;
    long result = host_->SendScanEvent(L"set", data, reply) == 1 ? kOk : kNotAvailable;
    Wipe(data);
    return result;
}
