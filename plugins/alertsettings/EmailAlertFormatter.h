// The body of the test mail: the alert mail template with sample content, so that the user sees
// what an alert mail will look like, and the inline pictures it names by content id.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

class AlertSettingsRecord;

class EmailAlertFormatter {
public:
    // A text's translation (the text itself without one).
    using Translate = std::function<std::wstring(const std::wstring&)>;

    EmailAlertFormatter(const AlertSettingsRecord& record, Translate translate);

    // The template of the suite's data folder filled with the test values.
    std::wstring TestBody();
    // The template's text, lines joined; empty when it cannot be read.
    static std::wstring FetchTemplateContent(const std::filesystem::path& file);
    // Every "^[name]^" replaced by its value, unknown names by nothing.
    static std::wstring ReplaceMacros(const std::wstring& text,
                                      const std::map<std::wstring, std::wstring>& values);
    // Line breaks as "<br>" and blanks as "&#160;".
    static std::wstring HtmlLines(const std::wstring& text);

    // Picture path to content id, in path order.
    const std::map<std::filesystem::path, std::wstring>& ContentIds() const { return contentIds_; }
    // The content id of a picture: its file name, "@", the UTC date and time; empty without a name.
    std::wstring ContentId(const std::filesystem::path& picture);

private:
    // The sender lines of the content options.
    std::wstring SenderInfo() const;

    const AlertSettingsRecord& record_;
    Translate translate_;
    std::map<std::filesystem::path, std::wstring> contentIds_;
};

// This computer's host name.
std::wstring LocalHostName();
// The logon name of the current user.
std::wstring LocalUserName();
