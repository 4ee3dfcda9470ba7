// The cover page of a fax: its title, sender, recipient, date, subject and message, and its look:
// the style, the logo with its place and scale, and the language of its captions and style file.
#pragma once

#include <plat/types.h>

#include <QDateTime>
#include <string>

struct CoverPageInfo {
    static constexpr std::size_t kMaxFrom = 60, kMaxTo = 60, kMaxSubject = 120, kMaxMessage = 1600;

    bool SaveAsDefault = false;
    std::wstring From, To, Subject, Message;
    QDateTime Date = QDateTime::currentDateTime(); // local time
    std::wstring Style;                            // empty: "Standard"
    DWORD LogoPos = 4;                             // 3 x 3 grid: row LogoPos / 3, column LogoPos % 3
    std::wstring LogoFile;                         // empty: no logo
    float Zoom = 1.0f;                             // 0.1 .. 10
    WORD Language = 9;

    bool IsEmpty() const { return From.empty() && To.empty() && Subject.empty() && Message.empty(); }
    // The date in the user's short form.
    std::wstring FormatDate() const;
};

// The styles the dialogs offer, by index.
inline constexpr const wchar_t* kCoverStyles[] = {L"Standard", L"Business", L"Personal"};

// The user's stored cover-page defaults into the info: false (nothing changed) when there are none.
bool LoadCoverDefaults(CoverPageInfo& info);
// Stores the info as the defaults ("_$SaveAsDefault" alone unless SaveAsDefault): whether every
// value was written.
bool SaveCoverDefaults(const CoverPageInfo& info);
