// Dumps of records as the storage traces show them.
#include "RecordDump.h"

#include "plat/text.h"

#include <cwchar>
#include <string_view>

namespace {

constexpr std::size_t kDumpUnits = 65535;

// A fixed UTF-16 field up to its terminator.
std::wstring FieldText(const char16_t* field, std::size_t units)
{
    std::size_t n = 0;
    while (n < units && field[n] != 0)
        ++n;
    return plat::fromUtf16(std::u16string_view(field, n));
}

// Appends a formatted piece; false when the formatting failed.
template <class... Args> bool Append(std::wstring& out, const wchar_t* format, Args... args)
{
    std::wstring piece(kDumpUnits, L'\0');
    const int n = std::swprintf(piece.data(), piece.size(), format, args...);
    if (n < 0)
        return false;
    piece.resize(static_cast<std::size_t>(n));
    out += piece;
    return true;
}

// The dump cut to the buffers.
std::wstring Finish(std::wstring text, bool ok, std::size_t maxUnits)
{
    if (!ok)
        text = L"sprintf() error!";
    if (text.size() > kDumpUnits - 1)
        text.resize(kDumpUnits - 1);
    if (maxUnits == 0)
        return {};
    if (text.size() > maxUnits - 1)
        text.resize(maxUnits - 1);
    return text;
}

// One time line: the six values in field order.
bool AppendTime(std::wstring& out, const wchar_t* label, const RecordTime& t)
{
    return Append(out, L"%ls%.4i-%.2i-%.2i, %.2i:%.2i.%.2i\n", label, int(t.year), int(t.month), int(t.day),
                  int(t.hour), int(t.minute), int(t.second));
}

} // namespace

// The strings up to the empty one, each followed by a blank.
std::wstring DumpMultiString(const char16_t* text, std::size_t units)
{
    std::size_t first = 0;
    while (first < units && text[first] != 0)
        ++first;
    if (first == units)
        return L"<INVALID_DATA>";
    std::wstring out;
    std::size_t at = 0;
    while (at < units && text[at] != 0) {
        std::size_t end = at;
        while (end < units && text[end] != 0)
            ++end;
        out += plat::fromUtf16(std::u16string_view(text + at, end - at));
        out += L' ';
        at = end + 1;
    }
    return out;
}

// The head, image file, receptionists and cover page of a fax record.
std::wstring DumpFaxRecord(const FaxRecord& r, std::size_t maxUnits)
{
    std::wstring out;
    bool ok = Append(out,
                     L"{ID=%i, LockProcessID=%u, LockThreadID=%u, LockObjectID=%.8Xh, LockCounter=%i, "
                     L"Flags=%.8Xh, State=%i, ImageFile=%ls\n",
                     int(r.head.ID), r.head.LockProcessID, r.head.LockThreadID, r.head.LockObjectID,
                     int(r.head.LockCounter), r.head.Flags, r.State, FieldText(r.ImageFile, 256).c_str());
    if (r.Receptionists[0] != 0)
        out += L"Receptionists: {" + DumpMultiString(r.Receptionists, 512) + L"}\n";
    const CoverPage& c = r.Cover;
    if (c.szTo[0] || c.szFrom[0] || c.szDate[0] || c.szSubject[0] || c.szMessage[0])
        ok = ok && Append(out,
                          L"CoverPage: { szTo: \"%ls\" szFrom: \"%ls\" szDate: \"%ls\" szSubject: \"%ls\" "
                          L"szMessage: \"%ls\" }\n",
                          FieldText(c.szTo, 256).c_str(), FieldText(c.szFrom, 128).c_str(),
                          FieldText(c.szDate, 64).c_str(), FieldText(c.szSubject, 64).c_str(),
                          FieldText(c.szMessage, 512).c_str());
    out += L"}\n";
    return Finish(std::move(out), ok, maxUnits);
}

// The head, numbers, recipient and times of a job record.
std::wstring DumpJobRecord(const JobRecord& r, std::size_t maxUnits)
{
    std::wstring out;
    bool ok = Append(out,
                     L"{JobID=%i, LockProcessID=%u, LockThreadID=%u, LockObjectID=%.8Xh, LockCounter=%i,\n "
                     L"Flags=%.8Xh, JobState=%i, RefFaxID=%i,  ErrorCode=%i, TotalPages=%i, SentPages=%i,\n",
                     int(r.head.ID), r.head.LockProcessID, r.head.LockThreadID, r.head.LockObjectID,
                     int(r.head.LockCounter), r.head.Flags, r.JobState, int(r.RefFaxID), r.ErrorCode,
                     r.TotalPages, r.SentPages);
    ok = ok && Append(out, L" szRecipient='%ls'\n", FieldText(r.szRecipient, 512).c_str());
    ok = ok && AppendTime(out, L"TimeDevStart: ", r.TimeDevStart);
    ok = ok && AppendTime(out, L"TimeDevElapsed: ", r.TimeDevElapsed);
    ok = ok && AppendTime(out, L"TimePCStart: ", r.TimePCStart);
    out += L"}\n";
    return Finish(std::move(out), ok, maxUnits);
}
