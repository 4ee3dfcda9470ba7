// Turns a line layout with ^[MACRO]^ fields into one log line, prefixed with the thread number.
#pragma once

#include <string>
#include <vector>

#include "LoggerSystem.h"

class LayoutEngine {
public:
    using TimeSource = loggersys::LocalTime (*)();
    using ThreadSource = unsigned long (*)();

    LayoutEngine();

    // Expands the layout for the message and returns the line (without a line end).
    std::wstring Format(const std::wstring& layout, const std::wstring& message);
    // The same line, appended to `line`.
    void AppendLine(std::wstring& line, const std::wstring& layout, const std::wstring& message);

    void SetDateSeparator(const std::wstring& s) { dateSeparator_ = s; }
    void SetTimeSeparator(const std::wstring& s) { timeSeparator_ = s; }
    void SetComponent(const std::wstring& s) { component_ = s; }
    void SetLevelText(const std::wstring& s) { levelText_ = s; }
    void SetAppName(const std::wstring& s) { appName_ = s; }

    // Replaces the clock and the thread number (tests); null restores the real ones.
    void SetTimeSource(TimeSource source);
    void SetThreadSource(ThreadSource source);

    // The local time as this engine reads it.
    loggersys::LocalTime Now() const { return now_(); }

    // The text of a level number: CRITICAL, ERROR, WARNING, API, INFO, empty for any other.
    static std::wstring LevelText(int level);

private:
    enum class Field {
        Text,
        DayMonthYear,
        MonthDayYear,
        YearMonthDay,
        Time12,
        Time12Ms,
        Time24Ms,
        Comp,
        Level,
        Msg,
        AppName
    };
    struct Piece {
        Field field;
        std::wstring text; // Text: the literal text, a macro with no name as written
    };

    // Splits the layout into literal text and fields, once per layout.
    const std::vector<Piece>& Pieces(const std::wstring& layout);
    // Appends a date or time field, cut at its longest length.
    void AppendTimeField(std::wstring& line, Field field, const loggersys::LocalTime& t) const;

    std::wstring dateSeparator_;
    std::wstring timeSeparator_;
    std::wstring component_;
    std::wstring levelText_;
    std::wstring appName_;
    TimeSource now_;
    ThreadSource thread_;
    std::wstring parsedLayout_;
    std::vector<Piece> pieces_;
    bool parsed_ = false;
};
