// The cover page of a fax: who it is from and to, its subject, message and date, and its language.
// Until cover pages are drawn, no fax gets one: there are no stored defaults and nothing to add.
#pragma once

#include <plat/types.h>

#include <QDateTime>
#include <string>

struct CoverPageInfo {
    std::wstring From, To, Subject, Message;
    QDateTime Date = QDateTime::currentDateTime();
    WORD LangID = 0;
};

// The user's stored cover-page defaults into the record: whether there were any.
inline bool LoadCoverDefaults(CoverPageInfo&)
{
    return false;
}
