#include "tray/EmailAlertFormatter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include <OEMFramework/COEMManager.h>
#include <common/XmlText.h>

#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "alertbase/Localize.h"
#include "common/FileUtil.h"
#include "common/StringUtil.h"
#include "plat/clock.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"
#include "tray/AlertSettingsMgr.h"
#include "tray/MacroExpander.h"
#include "tray/Pennant_Helper.h"

namespace {

// Markup characters of a text as entities, so device texts stay text in the mail.
std::wstring escapeHtml(const std::wstring& text)
{
    return XmlText::EscapeAttribute(text);
}

// Line breaks as "<br/>" and blanks as "&#160;".
std::wstring htmlLines(const std::wstring& text)
{
    return StringUtil::ReplaceAll(StringUtil::ReplaceAll(text, L"\n", L"<br/>"), L" ", L"&#160;");
}

// An attribute's text (its one text node as it stands, or all of them joined).
std::string attributeText(const xmlAttr* a)
{
    const xmlNode* text = a->children;
    if (text != nullptr && text->next == nullptr && text->type == XML_TEXT_NODE)
        return text->content ? reinterpret_cast<const char*>(text->content) : "";
    xmlChar* joined = xmlNodeListGetString(a->doc, a->children, 1);
    std::string out = joined ? reinterpret_cast<const char*>(joined) : "";
    xmlFree(joined);
    return out;
}

// An attribute's text, empty when the element has none.
std::string attributeOf(const xmlNode* element, const char* name)
{
    for (const xmlAttr* a = element->properties; a != nullptr; a = a->next)
        if (xmlStrcasecmp(a->name, BAD_CAST name) == 0)
            return attributeText(a);
    return {};
}

// A row id of the history (decimal digits alone); none for any other text.
std::optional<std::int64_t> rowNumber(const std::string& text)
{
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(text);
}

// The computer's host name.
std::wstring hostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        plat::tracef("EmailAlertFormatter::GetLocalHostname: Failed to get ComputerNameDnsHostname: "
                     "LastError:%ld, Result:%d",
                     static_cast<long>(errno), 0);
        return {};
    }
    return plat::fromUtf8(name);
}

// The logon name of the process's user.
std::wstring userName()
{
    const passwd* pw = ::getpwuid(::geteuid());
    return pw != nullptr && pw->pw_name != nullptr ? plat::fromUtf8(pw->pw_name) : std::wstring();
}

} // namespace

// The three paths of the page folder, then the template.
EmailAlertFormatter::EmailAlertFormatter()
{
    const std::wstring data = FileUtil::GetAllUsersFolder();
    templatePath_ = data + L"/UIScripts/AlertEmailFormat.htm";
    errorIcon_ = data + L"/UIScripts/images/jam_error_icon.png";
    warningIcon_ = data + L"/UIScripts/images/alert_icon.png";
    FetchTemplateContent();
}

// The byte-order mark decides; line breaks dropped.
void EmailAlertFormatter::FetchTemplateContent()
{
    template_.clear();
    std::ifstream in(plat::toUtf8(templatePath_), std::ios::binary);
    if (!in) {
        plat::tracef(
            "EmailAlertFormatter::FetchTemplateContent: Failed to open file: ErrorNo:%ld, LastError:%ld",
            static_cast<long>(errno), 0L);
        return;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::wstring text;
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        text = plat::fromUtf8(bytes.substr(3));
    else
        text =
            plat::fromUtf16LeBytes(std::string_view(bytes).substr(bytes.rfind("\xFF\xFE", 0) == 0 ? 2 : 0));
    for (wchar_t c : text)
        if (c != L'\r' && c != L'\n')
            template_ += c;
}

// Every device of the history, its recent entries as the rows (those of an earlier fill dropped).
bool EmailAlertFormatter::FillAlertHistory()
{
    ComPtr<IAlertHistoryLog_CALDER> history;
    HRESULT hr = CoCreateInstance(CLSID_QVRAlertSetting_CALDER, nullptr, CLSCTX_ALL,
                                  IAlertHistoryLog_CALDER::iid, history.putVoid());
    if (FAILED(hr) || !history)
        return false;
    short count = 0;
    if (FAILED(history->GetDeviceCount(&count)))
        return false;
    rows_.clear();
    upTo_.reset();
    bool any = false;
    for (short index = 1; index >= 1 && index <= count; ++index) {
        BSTR log;
        if (FAILED(history->GetAlertLogForDeviceIndex(index, &log)) || log.isNull() || log.length() == 0)
            continue;
        std::map<std::wstring, LOG_NODE> entries;
        if (FillAlertNodeFromLog(log.str(), entries))
            any = true;
        for (const auto& [message, entry] : entries)
            FormatAlertRow(entry);
    }
    return any;
}

// The Log elements in order; model and port fixed by the attributes up to the first recent one.
bool EmailAlertFormatter::FillAlertNodeFromLog(const std::wstring& logXml,
                                               std::map<std::wstring, LOG_NODE>& entries)
{
    plat::xml::ParseResult parsed =
        plat::xml::parseMemory(plat::toUtf8(logXml), {.ignoreDeclaredEncoding = true});
    if (!parsed.doc)
        return false;
    const xmlNode* root = xmlDocGetRootElement(parsed.doc.get());
    const std::optional<std::int64_t> last = root ? rowNumber(attributeOf(root, "LastRow")) : std::nullopt;
    // The first document's LastRow bounds every document of the mail: a row written after it, to a
    // device read earlier or later, waits for the next mail rather than fall behind the mark.
    if (!upTo_)
        upTo_ = last;
    // By row: after the mark (none when the history was made anew past it), up to the bound.
    const bool byRow = mailedUpTo_.has_value() && last.has_value();
    const std::int64_t after = byRow && *mailedUpTo_ <= *last ? *mailedUpTo_ : 0;
    const std::int64_t upTo = upTo_.value_or(0);
    const std::int64_t now = plat::currentClock()->wallMs() / 1000;
    int interval = AlertSettingsMgr::Instance()->emailIntervalMinutes;
    if (unsentSince_ > 0 && unsentSince_ < now) {
        const std::int64_t unsent = (now - unsentSince_ + 59) / 60;
        interval = static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(interval, unsent), 0x7FFFFFFF));
    }
    std::wstring model;
    std::wstring port;
    bool taken = false;
    for (xmlNode* log : plat::xml::selectAll(parsed.doc.get(), "ALERTHISTORY/Log")) {
        LOG_NODE entry;
        bool recent = false;
        std::optional<std::int64_t> row;
        std::string description;
        for (xmlAttr* a = log->properties; a != nullptr; a = a->next) {
            const xmlChar* name = a->name;
            const std::string value = attributeText(a);
            if (xmlStrcasecmp(name, BAD_CAST "Timestamp") == 0)
                recent = IsRecentAlert(plat::fromUtf8(value), interval, now);
            else if (xmlStrcasecmp(name, BAD_CAST "Row") == 0)
                row = rowNumber(value);
            else if (xmlStrcasecmp(name, BAD_CAST "Description") == 0)
                description = value;
            else if (xmlStrcasecmp(name, BAD_CAST "Severity") == 0)
                entry.severity = xmlStrcasecmp(BAD_CAST value.c_str(), BAD_CAST "ERROR") == 0 ? 2 : 1;
            else if (!taken && xmlStrcasecmp(name, BAD_CAST "ipOrPort") == 0)
                port = plat::fromUtf8(value);
            else if (!taken && xmlStrcasecmp(name, BAD_CAST "Model") == 0)
                model = plat::fromUtf8(value);
            else if (!taken)
                plat::trace("EmailAlertFormatter::FillAlertNodeFromLog: Unknown NodeName:" +
                            plat::xml::str(name) + " found.");
        }
        // A row past the bound is left for the next mail, with or without a mark.
        if (row && last && *row > upTo)
            continue;
        if (byRow ? !row || *row <= after : !recent)
            continue;
        // Only a recent alert's text is translated: the others make no row.
        entry.message =
            description.empty() ? std::wstring() : Pennant_Helper::LocalizeText(plat::fromUtf8(description));
        entry.model = model;
        entry.port = port;
        taken = true;
        entries[entry.message] = std::move(entry);
    }
    return taken;
}

// Local time as the system keeps it (daylight saving included), the age rounded up to minutes.
bool EmailAlertFormatter::IsRecentAlert(const std::wstring& timestamp, int intervalMinutes, std::int64_t now)
{
    // Fields between colons, empty ones skipped; a field that is not a number reads as 0.
    std::vector<long> fields;
    std::size_t start = 0;
    while (start <= timestamp.size()) {
        std::size_t colon = timestamp.find(L':', start);
        if (colon == std::wstring::npos)
            colon = timestamp.size();
        if (colon > start) {
            long value = 0;
            bool negative = false;
            std::size_t i = start;
            if (timestamp[i] == L'-' || timestamp[i] == L'+')
                negative = timestamp[i++] == L'-';
            for (; i < colon && timestamp[i] >= L'0' && timestamp[i] <= L'9' && value < 100000000; ++i)
                value = value * 10 + (timestamp[i] - L'0');
            fields.push_back(negative ? -value : value);
        }
        start = colon + 1;
    }
    if (fields.size() < 5 || timestamp.find(L' ') != std::wstring::npos)
        return false;
    fields.resize(6, 0);
    for (long f : fields)
        if (f < -100000 || f > 100000)
            return false;
    // Local time changes its offset only at whole hours: the start of each hour is converted once.
    thread_local std::array<long, 4> lastHour{-1, -1, -1, -1};
    thread_local std::time_t lastHourStart = 0;
    thread_local std::string lastZone;
    const char* zone = std::getenv("TZ");
    const std::array<long, 4> hour{fields[0], fields[1], fields[2], fields[3]};
    if (hour != lastHour || lastZone != (zone ? zone : "")) {
        std::tm tm{};
        tm.tm_year = static_cast<int>(fields[0]) - 1900;
        tm.tm_mon = static_cast<int>(fields[1]) - 1;
        tm.tm_mday = static_cast<int>(fields[2]);
        tm.tm_hour = static_cast<int>(fields[3]);
        tm.tm_isdst = -1;
        const std::time_t start = std::mktime(&tm);
        if (start == static_cast<std::time_t>(-1))
            return false;
        lastHour = hour;
        lastHourStart = start;
        lastZone = zone ? zone : "";
    }
    const std::time_t stamped = lastHourStart + fields[4] * 60 + fields[5];
    const std::int64_t seconds = now - static_cast<std::int64_t>(stamped);
    const std::int64_t minutes = seconds > 0 ? (seconds + 59) / 60 : -((-seconds) / 60);
    return minutes <= intervalMinutes;
}

// The row's thirteen pieces; device texts escaped.
void EmailAlertFormatter::FormatAlertRow(const LOG_NODE& entry)
{
    if (entry.model.empty())
        return;
    auto known = fullModelNames_.find(entry.model);
    if (known == fullModelNames_.end()) {
        std::wstring full;
        COEMManager oem;
        oem.Initialize();
        if (oem.GetFullModelName(entry.model, full) != 0 || full.empty())
            full = entry.model;
        oem.UnInitialize();
        known = fullModelNames_.emplace(entry.model, escapeHtml(full)).first;
    }
    const std::wstring& model = known->second;
    const bool error = entry.severity == 2;
    std::wstring& severity = error ? errorLabel_ : warningLabel_;
    if (severity.empty())
        severity = escapeHtml(Pennant_Helper::LocalizeText(error ? L"ERROR" : L"WARNING"));
    const std::wstring placeholder = GetImageContentId(error ? errorIcon_ : warningIcon_);
    rows_ += L"<tr style=\"width:auto\"><td class=\"tdleft\">" + escapeHtml(model) + L"<br/>" +
             L"</td><td class=\"tdleft\">" + escapeHtml(entry.port) + L"</td><td class=\"tdleft\">" +
             L"<img src=\"cid:" + placeholder + L"\" alt=\"" + escapeHtml(severity) +
             L"\" class=\"icon_img\"/>" + escapeHtml(entry.message) + L"</td></tr>\r\n";
}

// File name, "@" and the time stamp; kept per path.
std::wstring EmailAlertFormatter::GetImageContentId(const std::wstring& iconPath)
{
    auto it = imageMap_.find(iconPath);
    if (it != imageMap_.end())
        return it->second;
    std::size_t slash = iconPath.find_last_of(L"/\\");
    std::wstring file = slash == std::wstring::npos ? iconPath : iconPath.substr(slash + 1);
    std::size_t dot = file.rfind(L'.');
    if (file.empty() || dot == std::wstring::npos || dot + 1 >= file.size())
        return {};
    std::wstring placeholder = file + L"@" + MakeTimeStamp();
    imageMap_[iconPath] = placeholder;
    return placeholder;
}

// "yyyyMMdd.HHmmss" in UTC.
std::wstring EmailAlertFormatter::MakeTimeStamp()
{
    std::time_t now = static_cast<std::time_t>(plat::currentClock()->wallMs() / 1000);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d.%H%M%S", &tm);
    return plat::fromUtf8(stamp);
}

// The template through the expander.
std::wstring EmailAlertFormatter::ExpandTemplate()
{
    MacroExpander expander(*this);
    return expander.Expand(template_);
}

// The map emptied, then filled.
void EmailAlertFormatter::GetImageMap(std::map<std::wstring, std::wstring>& map) const
{
    map.clear();
    map = imageMap_;
}

// A translation; the English text traced when the translator fell back.
std::wstring EmailAlertFormatter::Label(const std::wstring& english, const char* traceTag)
{
    std::wstring out;
    if (!Alert::Localize::Instance()->GetLocalizedString(english, out)) {
        plat::tracef("EmailAlertFormatter::getMacroData[%s]: Failed to localize: %s", traceTag,
                     plat::toUtf8(english).c_str());
        out = english;
    }
    return out;
}

// The macros of the table; names compared without regard to case.
std::wstring EmailAlertFormatter::getMacroData(const std::wstring&, const std::wstring& name)
{
    AlertSettingsMgr* settings = AlertSettingsMgr::Instance();
    auto named = [&](const wchar_t* macro) { return StringUtil::EqualNoCase(name, macro); };
    if (named(L"ALERT_MSG_1"))
        return htmlLines(Label(settings->emailIntroduction, "D1"));
    if (named(L"ALERT_MSG_2"))
        return SenderBlock();
    if (named(L"MODEL_NAME"))
        return Label(L"Model Name", "S");
    if (named(L"PORT"))
        return Label(L"Port", "S");
    if (named(L"STATUS_MSG"))
        return Label(L"Status Message", "S");
    if (named(L"TABLE_TITLE"))
        return L"[" + Label(L"Device Information", "S") + L"]";
    if (named(L"ALERT_MSG_3"))
        return htmlLines(Label(settings->emailConclusion, "D2"));
    if (named(L"ALERT_CONTENT"))
        return rows_;
    plat::trace("EmailAlertFormatter::getMacroData: Invalid macro found!");
    return {};
}

// "[Email Sender Info] <br/>", the computer name and the user name as the flags ask.
std::wstring EmailAlertFormatter::SenderBlock()
{
    AlertSettingsMgr* s = AlertSettingsMgr::Instance();
    if (!s->includeHostName && !s->includeIpAddress && !s->includeUserName)
        return {};
    std::wstring out = L"[" + Label(L"Email Sender Info", "S") + L"] <br/>";
    if (s->includeHostName)
        out += Label(L"Computer Name", "S") + L" : " + escapeHtml(hostName());
    if (s->includeUserName) {
        if (s->includeHostName || s->includeIpAddress)
            out += L"<br/>";
        out += Label(L"User Name", "S") + L" : " + escapeHtml(userName());
    }
    return out;
}
