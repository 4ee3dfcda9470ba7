// The journal's printable page.
#include "JournalHtml.h"

#include "CJobRecsListView.h"
#include "JournalText.h"

#include <common/XmlText.h>
#include <plat/text.h>

#include <QHeaderView>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr unsigned kColumnTitles[CJobRecsListView::kColumns] = {552, 554, 559, 555, 556, 560, 557, 558};

// The text in UTF-8 with &, <, > and " as character references; empty when it does not fit `limit`
// bytes.
std::string Escaped(const std::wstring& text, std::size_t limit)
{
    const std::string utf8 = plat::toUtf8(text);
    if (utf8.size() >= limit)
        return {};
    return XmlText::EscapeAttribute(utf8);
}

} // namespace

std::string JournalHtmlCell(const std::wstring& text, int columnWidth, int clientWidth, unsigned headerId)
{
    const int percent = clientWidth > 0 ? static_cast<int>(static_cast<long long>(columnWidth) * 100 / clientWidth) : 0;
    char opening[64];
    std::snprintf(opening, sizeof opening, headerId ? "<td width=\"%d%%\"><b>" : "<td width=\"%d%%\">", percent);
    std::string cell = opening;
    if (headerId) {
        cell += Escaped(JournalText(headerId), 1024);
    } else {
        const std::wstring shown = text.substr(0, 259);
        cell += shown.empty() ? std::string("&nbsp;") : Escaped(shown, 1024);
    }
    cell += headerId ? "</b></td>\n" : "</td>\n";
    return cell;
}

std::string JournalHtmlPage(const std::wstring& title, const CJobRecsListView& list)
{
    const std::string t = Escaped(title.substr(0, 259), 260);
    std::string page = "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n<title>";
    page += t;
    page += "</title>\n</head>\n<body>\n";
    page += "<h1>" + t + "</h1>";
    page += "<br><br>\n";
    page += "<table border=\"1\" width=\"100%\" cellspacing=\"0\">\n";
    const int client = list.viewport()->width();
    page += "<tr>\n";
    for (int c = 0; c < CJobRecsListView::kColumns; ++c)
        page += JournalHtmlCell({}, list.columnWidth(c), client, kColumnTitles[c]);
    page += "</tr>\n";
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list.topLevelItem(i);
        page += "<tr>\n";
        for (int c = 0; c < CJobRecsListView::kColumns; ++c)
            page += JournalHtmlCell(item->text(c).toStdWString(), list.columnWidth(c), client, 0);
        page += "</tr>\n";
    }
    page += "</table>\n<script>window.print();</script>\n</body>\n</html>\n";
    return page;
}

bool WriteJournalHtml(const std::filesystem::path& file, const std::wstring& title, const CJobRecsListView& list)
{
    const std::string page = JournalHtmlPage(title, list);
    ::unlink(file.c_str());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < page.size()) {
        const ssize_t n = ::write(fd, page.data() + done, page.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(file.c_str());
    return ok;
}
