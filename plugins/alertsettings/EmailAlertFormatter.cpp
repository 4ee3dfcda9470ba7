#include "EmailAlertFormatter.h"

#include <ctime>
#include <fstream>

#include <pwd.h>
#include <unistd.h>

#include "AlertSettingsRecord.h"
#include "common/FileUtil.h"
#include "common/StringUtil.h"
#include "plat/text.h"
#include "plat/trace.h"

namespace {

// The picture of the sample row.
const wchar_t* const kPicture = L"/UIScripts/images/jam_error_icon.png";

} // namespace

// The record's content fields and the translator.
EmailAlertFormatter::EmailAlertFormatter(const AlertSettingsRecord& record, Translate translate)
    : record_(record), translate_(std::move(translate))
{
}

// The macros with their test values.
std::wstring EmailAlertFormatter::TestBody()
{
    const std::wstring data = FileUtil::GetAllUsersFolder();
    const std::wstring text = FetchTemplateContent(plat::toUtf8(data + L"/UIScripts/AlertEmailFormat.htm"));
    std::wstring msg1 =
        HtmlLines(translate_(L"This is test email from " + record_.productTitle)) + L"." + L"<br>" +
        HtmlLines(translate_(L"Please refer to following contents for email alert. You can modify "
                             L"them using 'Edit Email Content' option.")) +
        L"<br><br>" + std::wstring(105, L'-') + L"<br><br>" +
        HtmlLines(translate_(record_.emailIntroduction));
    std::wstring picture;
    const std::filesystem::path file = plat::toUtf8(data + kPicture);
    const std::wstring id = ContentId(file);
    if (!id.empty())
        picture = L"<img src=\"cid:" + id + L"\" alt=\"" + translate_(L"ERROR") + L"\" class=\"icon_img\"/>";
    const std::wstring row = L"<tr><td class=\"tdleft\">" + translate_(L"[Model Name]") +
                             L"</td><td class=\"tdleft\">USB001</td><td class=\"tdleft\">" + picture +
                             translate_(L"Paper Jam at the Tray") + L"</td></tr>";
    return ReplaceMacros(text, {{L"ALERT_MSG_1", msg1},
                                {L"ALERT_MSG_2", SenderInfo()},
                                {L"MODEL_NAME", translate_(L"Model Name")},
                                {L"PORT", translate_(L"Port")},
                                {L"STATUS_MSG", translate_(L"Status Message")},
                                {L"TABLE_TITLE", L"[" + translate_(L"Device Information") + L"]"},
                                {L"ALERT_MSG_3", HtmlLines(translate_(record_.emailConclusion))},
                                {L"ALERT_CONTENT", row}});
}

// UTF-8 lines joined, a leading byte-order mark skipped.
std::wstring EmailAlertFormatter::FetchTemplateContent(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        plat::tracef(
            "EmailAlertFormatter::FetchTemplateContent: Failed to open file: ErrorNo:%ld, LastError:%ld",
            static_cast<long>(errno), 0L);
        return {};
    }
    std::string joined;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        joined += line;
    }
    if (joined.rfind("\xEF\xBB\xBF", 0) == 0)
        joined.erase(0, 3);
    return plat::fromUtf8(joined);
}

// One pass over the text.
std::wstring EmailAlertFormatter::ReplaceMacros(const std::wstring& text,
                                                const std::map<std::wstring, std::wstring>& values)
{
    std::wstring out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t open = text.find(L"^[", pos);
        const std::size_t close = open == std::wstring::npos ? open : text.find(L"]^", open + 2);
        if (close == std::wstring::npos) {
            out += text.substr(pos);
            return out;
        }
        out += text.substr(pos, open - pos);
        auto it = values.find(text.substr(open + 2, close - open - 2));
        if (it != values.end())
            out += it->second;
        pos = close + 2;
    }
}

// Breaks and blanks for HTML.
std::wstring EmailAlertFormatter::HtmlLines(const std::wstring& text)
{
    std::wstring out = StringUtil::ReplaceAll(text, L"\r\n", L"<br>");
    out = StringUtil::ReplaceAll(out, L"\n", L"<br>");
    return StringUtil::ReplaceAll(out, L" ", L"&#160;");
}

// The picture's id, kept per path.
std::wstring EmailAlertFormatter::ContentId(const std::filesystem::path& picture)
{
    if (picture.stem().empty() || picture.extension().empty())
        return {};
    auto it = contentIds_.find(picture);
    if (it != contentIds_.end())
        return it->second;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d.%H%M%S", &tm);
    const std::wstring id = plat::fromUtf8(picture.filename().string()) + L"@" + plat::fromUtf8(stamp);
    contentIds_[picture] = id;
    return id;
}

// "[Email Sender Info]", the host name and the user name as the options ask.
std::wstring EmailAlertFormatter::SenderInfo() const
{
    if (!record_.includeHostName && !record_.includeIpAddress && !record_.includeUserName)
        return {};
    std::wstring out = L"[" + translate_(L"Email Sender Info") + L"]" + L"<br>";
    if (record_.includeHostName)
        out += translate_(L"Computer Name") + L" : " + LocalHostName();
    if (record_.includeUserName) {
        if (record_.includeHostName || record_.includeIpAddress)
            out += L"<br>";
        out += translate_(L"User Name") + L" : " + LocalUserName();
    }
    return out;
}

// gethostname's answer.
std::wstring LocalHostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return plat::fromUtf8(name);
}

// The password database's name of the user.
std::wstring LocalUserName()
{
    const passwd* pw = ::getpwuid(::geteuid());
    return pw != nullptr && pw->pw_name != nullptr ? plat::fromUtf8(pw->pw_name) : std::wstring();
}
