#include "AlertSettingsRecord.h"

#include <algorithm>
#include <climits>
#include <cwchar>

#include "AlertXml.h"
#include "OEMFramework/COEMManager.h"
#include "common/XmlText.h"
#include "mail/SmtpSecret.h"
#include "plat/secret.h"

namespace {

const wchar_t* const kRoot = L"/alertsettings/";

// The text of a path below the root into a field; an absent element leaves it.
void readText(MsXmlWrapper& doc, const std::wstring& path, std::wstring& field)
{
    AlertXml::TextByPath(doc, kRoot + path, field);
}

// The scratch text of a path below the root: empty when the element is absent.
std::wstring scratch(MsXmlWrapper& doc, const std::wstring& path)
{
    std::wstring text;
    AlertXml::TextByPath(doc, kRoot + path, text);
    return text;
}

// Only the exact text "1" is true.
bool readFlag(MsXmlWrapper& doc, const std::wstring& path)
{
    return scratch(doc, path) == L"1";
}

// A number of a path, 0 when absent.
std::int32_t readNumber(MsXmlWrapper& doc, const std::wstring& path)
{
    return WideToInt(scratch(doc, path));
}

} // namespace

// The locale library loaded, the product texts read.
AlertSettingsRecord::AlertSettingsRecord() : dateTimeConverter(std::make_unique<MUIHelper>())
{
    LoadProductProperties();
}

// The converter frees the locale library; the device copies go with the vector.
AlertSettingsRecord::~AlertSettingsRecord()
{
    plat::wipeSecret(smtpPassword);
}

// Every settings value of the table to its default.
void AlertSettingsRecord::SetDefaults()
{
    howOften = L"0";
    alertOnPrinting = alertOnWarning = alertOnError = false;
    emailIntervalChoice = 2;
    printerIntervalChoice = 1;
    emailIntervalMinutes = 180;
    printerInterval = 3;
    emailAlertEnabled = false;
    smtpServer.clear();
    email1Address.clear();
    email1Enabled = false;
    email2Address.clear();
    email2Enabled = false;
    smtpAuthRequired = false;
    smtpUserId.clear();
    plat::wipeSecret(smtpPassword);
    smtpPassword.clear();
    alertLogEnabled = true;
    alertLogFileSize = L"100";
    alertLogDeleteMethod = L"0";
    emailTitle = productCode + L" Alert Message";
    emailIntroduction = L"Mail from " + productTitle + L". Please check error printers.";
    emailConclusion = L"Any inquiry should be directed to device manager for assistance.";
    includeHostName = includeIpAddress = includeUserName = true;
}

// The document's values in the reader's order.
bool AlertSettingsRecord::ReadFromXml(const std::wstring& xml)
{
    MsXmlWrapper doc(xml, false);
    if (!doc.IsLoaded())
        return false;
    readText(doc, L"printeralert/howoften", howOften);
    alertOnPrinting = readFlag(doc, L"printeralert/when/printing");
    alertOnWarning = readFlag(doc, L"printeralert/when/errorcancontinue");
    alertOnError = readFlag(doc, L"printeralert/when/onerror/enabled");
    printerIntervalChoice =
        static_cast<std::uint32_t>(readNumber(doc, L"printeralert/when/interval/predefined"));
    if (printerIntervalChoice == 5)
        printerInterval = readNumber(doc, L"printeralert/when/interval/custom");
    else
        printerInterval = PrinterIntervalValue(printerIntervalChoice);
    emailAlertEnabled = readFlag(doc, L"emailalert/statussetup");
    emailIntervalChoice = static_cast<std::uint32_t>(readNumber(doc, L"emailalert/interval/predefined"));
    if (emailIntervalChoice == 6)
        emailIntervalMinutes = readNumber(doc, L"emailalert/interval/custom") * 60;
    else
        emailIntervalMinutes = EmailIntervalMinutes(emailIntervalChoice);
    smtpAuthRequired = readFlag(doc, L"emailalert/smtpconfig/smtpauthrequired");
    readText(doc, L"emailalert/smtpconfig/server", smtpServer);
    readText(doc, L"emailalert/smtpconfig/userid", smtpUserId);
    std::wstring stored;
    if (AlertXml::TextByPath(doc, std::wstring(kRoot) + L"emailalert/smtpconfig/password", stored)) {
        plat::wipeSecret(smtpPassword);
        smtpPassword = DecodePassword(stored);
        plat::wipeSecret(stored);
    }
    readText(doc, L"emailalert/smtpconfig/email1/id", email1Address);
    email1Enabled = readFlag(doc, L"emailalert/smtpconfig/email1/enabled");
    readText(doc, L"emailalert/smtpconfig/email2/id", email2Address);
    email2Enabled = readFlag(doc, L"emailalert/smtpconfig/email2/enabled");
    alertLogEnabled = readFlag(doc, L"alertlogsetting/enabled");
    readText(doc, L"alertlogsetting/filesize", alertLogFileSize);
    readText(doc, L"alertlogsetting/deletemethod", alertLogDeleteMethod);
    readText(doc, L"emailalert/content/title", emailTitle);
    readText(doc, L"emailalert/content/introduction", emailIntroduction);
    readText(doc, L"emailalert/content/conclusion", emailConclusion);
    includeHostName = readFlag(doc, L"emailalert/content/hostname");
    includeIpAddress = readFlag(doc, L"emailalert/content/ipaddr");
    includeUserName = readFlag(doc, L"emailalert/content/username");
    return false;
}

// The block's login name and password.
bool AlertSettingsRecord::ReadSmtpCredentials(const std::wstring& xml)
{
    MsXmlWrapper doc(xml, false);
    if (!doc.IsLoaded())
        return true;
    AlertXml::TextByPath(doc, L"/smtp/userid", smtpUserId);
    std::wstring stored;
    if (AlertXml::TextByPath(doc, L"/smtp/password", stored)) {
        plat::wipeSecret(smtpPassword);
        smtpPassword = DecodePassword(stored);
        plat::wipeSecret(stored);
    }
    return true;
}

// "<smtp><userid>..</userid><password>..</password></smtp>", escaped.
std::wstring AlertSettingsRecord::BuildSmtpBlock(const std::wstring& storedPassword) const
{
    return L"<smtp><userid>" + EscapeXmlText(smtpUserId) + L"</userid><password>" +
           EscapeXmlText(storedPassword) + L"</password></smtp>";
}

// The three product texts, each empty when the property is missing.
void AlertSettingsRecord::LoadProductProperties()
{
    COEMManager oem;
    oem.Initialize();
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_code", productCode);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_name", productName);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_title", productTitle);
    oem.UnInitialize();
}

// The password sealed under the settings file's binding.
std::optional<std::wstring> AlertSettingsRecord::StoredPassword() const
{
    if (smtpPassword.empty())
        return std::wstring();
    return plat::protectSecret(smtpPassword, SmtpSecret::kPasswordBinding);
}

// A protected text opened, a plain one as it is.
std::wstring AlertSettingsRecord::DecodePassword(const std::wstring& stored)
{
    return plat::unprotectSecret(stored, SmtpSecret::kPasswordBinding);
}

// The four markup characters as entities.
std::wstring EscapeXmlText(const std::wstring& text)
{
    return XmlText::EscapeAttribute(text);
}

// 30, 60, 180, 360, 720 and 1440 minutes; 180 past the table.
std::int32_t EmailIntervalMinutes(std::uint32_t choice)
{
    static const std::int32_t table[] = {30, 60, 180, 360, 720, 1440};
    return choice < 6 ? table[choice] : 180;
}

// 1, 3, 5, 10 and 30; 3 past the table.
std::int32_t PrinterIntervalValue(std::uint32_t choice)
{
    static const std::int32_t table[] = {1, 3, 5, 10, 30};
    return choice < 5 ? table[choice] : 3;
}

// wcstol's reading, clamped to the int range.
std::int32_t WideToInt(const std::wstring& text)
{
    return WideToInt(text.c_str());
}

std::int32_t WideToInt(const wchar_t* text)
{
    const long value = std::wcstol(text, nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long>(value, INT_MIN, INT_MAX));
}
