// Conversion of record files written with older layouts, with the copy that lets an interrupted
// conversion be redone.
#include "CRecords.h"

#include "RecordFormat.h"

#include "faxcore/FaxRecords.h"

#include "plat/clock.h"
#include "plat/replacefile.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

using Bytes = std::vector<unsigned char>;

// The test seam called half-way through a conversion.
std::function<void()>& UpgradeHook()
{
    static std::function<void()> hook;
    return hook;
}

// An 8-bit text field as UTF-16 into `units` code units, cut at a character and terminated. With
// `whole` every byte counts (NULs included, as in a multi-string); else the text ends at its NUL.
void AnsiToField(const unsigned char* src, std::size_t bytes, bool whole, unsigned char* dst,
                 std::size_t units)
{
    std::u16string text;
    std::size_t start = 0;
    while (start < bytes) {
        std::size_t end = start;
        while (end < bytes && src[end] != 0)
            ++end;
        text += plat::toUtf16(
            plat::fromCodePage(std::string_view(reinterpret_cast<const char*>(src) + start, end - start)));
        if (end == bytes || !whole)
            break;
        text.push_back(u'\0');
        start = end + 1;
    }
    std::size_t keep = std::min(text.size(), units - 1);
    if (keep > 0 && keep < text.size() && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF)
        --keep; // never half a surrogate pair
    text.resize(keep);
    text.resize(units, u'\0');
    std::memcpy(dst, text.data(), units * 2);
}

// One stored record of `size` bytes into a zeroed record of the current layout.
void ConvertRecord(const unsigned char* src, std::size_t size, Bytes& dst)
{
    unsigned char* out = dst.data();
    const std::size_t current = dst.size();
    if (current == FAX_RECORD_SIZE && size == 1824) {
        std::memcpy(out + 4, src + 4, 28);
        AnsiToField(src + 32, 512, true, out + offsetof(FaxRecord, Receptionists), 512);
        AnsiToField(src + 544, 256, false, out + offsetof(FaxRecord, Cover) + offsetof(CoverPage, szTo), 256);
        AnsiToField(src + 800, 128, false, out + offsetof(FaxRecord, Cover) + offsetof(CoverPage, szFrom),
                    128);
        AnsiToField(src + 928, 128, false, out + offsetof(FaxRecord, Cover) + offsetof(CoverPage, szDate),
                    64);
        AnsiToField(src + 1056, 512, false, out + offsetof(FaxRecord, Cover) + offsetof(CoverPage, szSubject),
                    64);
        AnsiToField(src + 1568, 256, false, out + offsetof(FaxRecord, ImageFile), 256);
    } else if (current == JOB_RECORD_SIZE && size == 608) {
        std::memcpy(out + 4, src + 4, 44);
        AnsiToField(src + 48, 512, true, out + offsetof(JobRecord, szRecipient), 512);
        std::memcpy(out + offsetof(JobRecord, TimeDevStart), src + 560, 48); // the four times in order
    } else {
        std::memcpy(out, src, std::min(size, current));
        if (current == FAX_RECORD_SIZE && size == 5184) {
            const char16_t mark[2] = {u'\xFFFE', u'\0'};
            std::memcpy(out + offsetof(FaxRecord, szDocument), mark, sizeof mark);
        } else if (current == JOB_RECORD_SIZE && size == 1120) {
            std::memset(out + offsetof(JobRecord, DeviceAddress), 0xFF, 40);
        }
    }
    PutU32(dst, 0, static_cast<std::uint32_t>(current));
}

// The record sizes an earlier version wrote, for each current one.
struct OlderLayout {
    std::size_t current;
    std::size_t stored;
};
constexpr OlderLayout kOlderLayouts[] = {
    {FAX_RECORD_SIZE, 1824}, {FAX_RECORD_SIZE, 3616}, {FAX_RECORD_SIZE, 5184},
    {JOB_RECORD_SIZE, 608},  {JOB_RECORD_SIZE, 1120},
};

// The bytes of a file by name; false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& p, Bytes& out)
{
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

// The record file's name followed by ".upgrade".
std::filesystem::path CRecords::UpgradeCopyPath(const std::filesystem::path& file)
{
    std::filesystem::path copy = file;
    copy += ".upgrade";
    return copy;
}

// The record file's name followed by ".before-upgrade".
std::filesystem::path CRecords::OriginalCopyPath(const std::filesystem::path& file)
{
    std::filesystem::path copy = file;
    copy += ".before-upgrade";
    return copy;
}

// Only the sizes an earlier version wrote: any other smaller size is a damaged record.
bool CRecords::IsOlderLayout(DWORD current, DWORD stored)
{
    return std::any_of(std::begin(kOlderLayouts), std::end(kOlderLayouts),
                       [&](const OlderLayout& l) { return l.current == current && l.stored == stored; });
}

// Sets the test seam.
void CRecords::SetUpgradeHook(std::function<void()> hook)
{
    UpgradeHook() = std::move(hook);
}

// 1200 x hour + 20 x minute + second of the wall clock's UTC time.
DWORD CRecords::InitialLastID()
{
    const std::int64_t seconds = plat::currentClock()->wallMs() / 1000;
    const std::int64_t ofDay = ((seconds % 86400) + 86400) % 86400;
    return static_cast<DWORD>(1200 * (ofDay / 3600) + 20 * (ofDay / 60 % 60) + ofDay % 60);
}

// The header widened to 24 bytes, then each whole stored record converted.
bool CRecords::ConvertContent(const Bytes& old, Bytes& out) const
{
    // A file shorter than the header it declares is damaged, not an older layout.
    if (old.size() < 8 || old.size() < m_storedHeaderSize)
        return false;
    out.assign(m_headerSize, 0);
    std::memcpy(out.data(), old.data(), std::min<std::size_t>(m_storedHeaderSize, m_headerSize));
    PutU32(out, 0, m_headerSize);
    Bytes record(m_recordSize);
    for (std::size_t at = m_storedHeaderSize; at + m_storedRecordSize <= old.size();
         at += m_storedRecordSize) {
        std::fill(record.begin(), record.end(), 0);
        ConvertRecord(old.data() + at, m_storedRecordSize, record);
        out.insert(out.end(), record.begin(), record.end());
    }
    return true;
}

// With the copy of an earlier upgrade still there, that upgrade did not finish: the copy's content
// goes back into the file (in place, as other objects hold it open) before anything else reads it.
HRESULT CRecords::RecoverUpgrade()
{
    const std::filesystem::path copyPath = UpgradeCopyPath(m_path);
    std::error_code ec;
    if (!std::filesystem::exists(copyPath, ec))
        return S_OK;
    Bytes copy;
    if (!ReadWholeFile(copyPath, copy))
        return E_FAIL;
    plat::tracef("CRecords - an interrupted upgrade of %s is redone from its copy.\n", m_path.c_str());
    if (!m_file.truncate(0) || !m_file.writeAt(0, copy.data(), copy.size()) || !m_file.flush())
        return E_FAIL;
    m_slots.clear();
    if (!std::filesystem::remove(copyPath, ec) || ec)
        return E_FAIL;
    return RefreshSize();
}

// Keeps the old content in the copy until the converted content is on the disk, then under the
// name of the original.
HRESULT CRecords::Upgrade()
{
    if (!m_file.isOpen())
        return E_FAIL;
    HRESULT hr = LockWholeFile();
    if (FAILED(hr))
        return E_FAIL;
    auto fail = [this](const char* why) {
        plat::tracef("CRecords::Upgrade - %s failed: %s\n", m_path.c_str(), why);
        UnlockWholeFile();
        m_closedBecause = E_FE_DATA_DAMAGED;
        m_file.close();
        return E_FAIL;
    };
    if (FAILED(RecoverUpgrade()))
        return fail("the copy of an earlier upgrade could not be put back");
    hr = ReadLayout();
    if (hr == S_OK || hr == S_FE_EMPTY) {
        UnlockWholeFile();
        return S_OK; // nothing (more) to convert
    }
    if (FAILED(hr))
        return fail("the layout is not one this engine converts");
    Bytes old(static_cast<std::size_t>(m_fileSize));
    if (m_file.readAt(0, old.data(), old.size()) != static_cast<std::int64_t>(old.size()))
        return fail("reading the old content");
    Bytes converted;
    if (!ConvertContent(old, converted))
        return fail("converting");
    const std::string_view oldBytes(reinterpret_cast<const char*>(old.data()), old.size());
    if (!plat::replaceFile(UpgradeCopyPath(m_path), oldBytes, 0600))
        return fail("keeping a copy of the old content");
    const std::size_t half = converted.size() / 2;
    bool written = m_file.truncate(0) && m_file.writeAt(0, converted.data(), half);
    if (written && UpgradeHook())
        UpgradeHook()();
    written =
        written && m_file.writeAt(half, converted.data() + half, converted.size() - half) && m_file.flush();
    // The copy of the old content stays beside the file under a name of its own.
    std::error_code ec;
    if (written)
        std::filesystem::rename(UpgradeCopyPath(m_path), OriginalCopyPath(m_path), ec);
    if (!written || ec) {
        // Back to the old content; the copy stays, so the next open redoes it in any case.
        if (m_file.truncate(0) && m_file.writeAt(0, old.data(), old.size()))
            m_file.flush();
        return fail("writing the converted content");
    }
    m_storedHeaderSize = m_headerSize;
    m_storedRecordSize = m_recordSize;
    m_slots.clear();
    UnlockWholeFile();
    return RefreshSize();
}
