// The HTML body of the alert mail: the template of the page folder with its macros expanded, and
// one table row per recent alert of each device with its severity icon as an inline picture.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "tray/IMacroDataProvider.h"

// One alert entry of the mail.
struct LOG_NODE {
    int severity = 0; // 2 error, 1 warning
    std::wstring message;
    std::wstring model;
    std::wstring port;
};

class EmailAlertFormatter : public IMacroDataProvider {
public:
    // The template and icon paths of the suite's data folder; the template read.
    EmailAlertFormatter();

    // Appends the rows of every device's recent alerts; true when one device had any.
    bool FillAlertHistory();
    // The row id the last mail carried the history up to: the rows written after it are the recent
    // ones, whatever their time stamps. Without one (no mail yet) the time stamps decide.
    void SetMailedUpTo(std::optional<std::int64_t> row) { mailedUpTo_ = row; }
    // The row id the filled rows reach, to be kept once the mail went; none when no history document
    // named one.
    std::optional<std::int64_t> FilledUpTo() const { return upTo_; }
    // Without a mark, alerts since this time (seconds since the epoch) count as recent too, however
    // old: those a failed mail did not carry. 0 takes the settings' interval alone.
    void SetUnsentSince(std::int64_t since) { unsentSince_ = since; }
    // The template with its macros expanded.
    std::wstring ExpandTemplate();
    // A copy of the icon path to placeholder map.
    void GetImageMap(std::map<std::wstring, std::wstring>& map) const;
    std::wstring getMacroData(const std::wstring& marker, const std::wstring& name) override;

    // Reads the template: UTF-8 after its byte-order mark, UTF-16LE otherwise; lines joined.
    void FetchTemplateContent();
    // Whether the "year:month:day:hour:minute:second" local time is at most `intervalMinutes` old
    // at `now` (seconds since the epoch); the age is rounded up to whole minutes.
    static bool IsRecentAlert(const std::wstring& timestamp, int intervalMinutes, std::int64_t now);
    // The entries of one device's alert log document (ALERTHISTORY/Log), keyed by message: those
    // after the mark up to FilledUpTo (the LastRow of the first document filled since
    // FillAlertHistory began), or by their time stamps without a mark. A mark past the document's LastRow is
    // of a history made anew since: all its rows are new.
    bool FillAlertNodeFromLog(const std::wstring& logXml, std::map<std::wstring, LOG_NODE>& entries);
    // Appends the row of an entry; nothing for an entry without a model.
    void FormatAlertRow(const LOG_NODE& entry);
    // The icon's placeholder content id, made once per path.
    std::wstring GetImageContentId(const std::wstring& iconPath);
    // The current UTC time as "yyyyMMdd.HHmmss".
    static std::wstring MakeTimeStamp();

    const std::wstring& templateText() const { return template_; }
    const std::wstring& rows() const { return rows_; }
    const std::wstring& errorIconPath() const { return errorIcon_; }
    const std::wstring& warningIconPath() const { return warningIcon_; }

private:
    // A label's translation, traced when it fell back.
    std::wstring Label(const std::wstring& english, const char* traceTag);
    // The sender block of the three content flags.
    std::wstring SenderBlock();

    std::wstring template_;
    std::wstring rows_;
    std::wstring errorIcon_;
    std::wstring warningIcon_;
    std::wstring templatePath_;
    std::map<std::wstring, std::wstring> imageMap_;
    // Looked up once per run: the OEM file's full model names (escaped) and the two severity labels.
    std::map<std::wstring, std::wstring> fullModelNames_;
    std::wstring errorLabel_;
    std::wstring warningLabel_;
    std::int64_t unsentSince_ = 0;
    std::optional<std::int64_t> mailedUpTo_;
    std::optional<std::int64_t> upTo_;
};
