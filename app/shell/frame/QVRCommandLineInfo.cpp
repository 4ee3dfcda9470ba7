#include "QVRCommandLineInfo.h"

#include "plat/text.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::string_view kMagic = "QVRC";
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kKindCommand = 1;

// Whether the text equals the keyword, folding only A to Z.
bool equalsNoCase(std::wstring_view text, std::wstring_view keyword)
{
    return plat::toLowerAscii(text) == plat::toLowerAscii(keyword);
}

// Appends a text field: its length in UTF-16 code units (little-endian), then the units.
void putText(std::string& out, const std::wstring& text)
{
    std::string units = plat::toUtf16LeBytes(text);
    std::size_t count = units.size() / 2;
    if (count > QVRCommandLineInfo::kMaxFieldUnits) {
        count = QVRCommandLineInfo::kMaxFieldUnits;
        units.resize(count * 2);
    }
    out.push_back(static_cast<char>(count & 0xFF));
    out.push_back(static_cast<char>(count >> 8));
    out += units;
}

// Reads the record's fields in order, keeping track of the position.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // Reads a text field; false when it runs past the end, is too long or holds a NUL.
    bool text(std::wstring& out)
    {
        if (bytes_.size() - pos_ < 2)
            return false;
        std::size_t count = static_cast<std::uint8_t>(bytes_[pos_]) |
                            (static_cast<std::size_t>(static_cast<std::uint8_t>(bytes_[pos_ + 1])) << 8);
        pos_ += 2;
        if (count > QVRCommandLineInfo::kMaxFieldUnits || bytes_.size() - pos_ < count * 2)
            return false;
        out = plat::fromUtf16LeBytes(bytes_.substr(pos_, count * 2));
        pos_ += count * 2;
        return out.find(L'\0') == std::wstring::npos;
    }

    // Reads a flag byte; false unless it is 0 or 1.
    bool flag(bool& out)
    {
        if (pos_ >= bytes_.size())
            return false;
        auto b = static_cast<std::uint8_t>(bytes_[pos_++]);
        out = b == 1;
        return b <= 1;
    }

    bool atEnd() const { return pos_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t pos_ = 8;
};

} // namespace

// Reads one token (later tokens overwrite what earlier ones set).
void QVRCommandLineInfo::ParseParam(const std::wstring& param, bool, bool)
{
    static constexpr std::array<std::wstring_view, 7> kSilent = {L"i",   L"us", L"u",     L"ur",
                                                                 L"udl", L"up", L"dblscn"};
    for (auto keyword : kSilent) {
        if (equalsNoCase(param, keyword)) {
            m_hasCommand = true;
            m_mainCommand = std::wstring(keyword);
            m_silent = true;
            return;
        }
    }
    if (param.starts_with(L"mdl")) {
        m_hasCommand = true;
        m_mainCommand = param;
        m_silent = false;
        return;
    }
    std::wstring t = plat::toLowerAscii(plat::trim(param, L" "));
    if (t.starts_with(L"udl")) {
        m_hasCommand = true;
        m_mainCommand = L"udl";
        m_silent = true;
        if (auto eq = t.find(L'='); eq != std::wstring::npos) {
            std::wstring v = t.substr(eq + 1);
            if (v == L"del" || v == L"add") {
                m_udlAction = v;
            } else {
                auto raw = param.find(L'=');
                m_udlAction = raw != std::wstring::npos && equalsNoCase(param.substr(raw + 1), L"chg")
                                  ? L"chg"
                                  : L"upd";
            }
        }
    }
    if (t.starts_with(L"add") || t.starts_with(L"remove")) {
        m_hasCommand = true;
        m_silent = true;
        m_listAction = t.starts_with(L"remove") ? L"remove" : L"add";
        if (auto eq = t.find(L'='); eq != std::wstring::npos)
            m_addresses = t.substr(eq + 1);
        return;
    }
    auto eq = param.find(L'=');
    if (eq == std::wstring::npos)
        return;
    std::wstring key = param.substr(0, eq);
    std::wstring value = param.substr(eq + 1);
    if (equalsNoCase(key, L"P")) {
        m_hasCommand = true;
        m_addresses = plat::toUpperAscii(value);
        m_isUsb = m_addresses.find(L"USB") != std::wstring::npos;
    } else if (key == L"T") {
        m_hasCommand = true;
        m_tabRequest = value;
    } else if (key == L"C") {
        m_hasCommand = true;
        m_connectValue = value;
        m_mainCommand = L"noshow";
    }
}

// Parses each argument as a token, without its leading "/" or "-".
void QVRCommandLineInfo::ParseCommandLine(const std::vector<std::wstring>& arguments)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& a = arguments[i];
        bool flag = !a.empty() && (a[0] == L'/' || a[0] == L'-');
        ParseParam(flag ? a.substr(1) : a, flag, i + 1 == arguments.size());
    }
}

// Writes the record: "QVRC", version, kind, two reserved bytes, the texts, then the flags.
std::string QVRCommandLineInfo::Serialize() const
{
    std::string out(kMagic);
    out.push_back(static_cast<char>(kVersion));
    out.push_back(static_cast<char>(kKindCommand));
    out.append(2, '\0');
    for (const std::wstring* field :
         {&m_addresses, &m_mainCommand, &m_listAction, &m_connectValue, &m_tabRequest, &m_udlAction})
        putText(out, *field);
    for (bool b : {m_isUsb, m_hasCommand, m_silent})
        out.push_back(b ? '\1' : '\0');
    return out;
}

// Reads a record written by Serialize, refusing anything else.
std::optional<QVRCommandLineInfo> QVRCommandLineInfo::Deserialize(std::string_view bytes)
{
    if (bytes.size() < 8 || bytes.size() > kMaxRecordBytes || bytes.substr(0, 4) != kMagic ||
        static_cast<std::uint8_t>(bytes[4]) != kVersion ||
        static_cast<std::uint8_t>(bytes[5]) != kKindCommand || bytes[6] != '\0' || bytes[7] != '\0')
        return std::nullopt;
    QVRCommandLineInfo info;
    Reader r(bytes);
    for (std::wstring* field : {&info.m_addresses, &info.m_mainCommand, &info.m_listAction,
                                &info.m_connectValue, &info.m_tabRequest, &info.m_udlAction})
        if (!r.text(*field))
            return std::nullopt;
    if (!r.flag(info.m_isUsb) || !r.flag(info.m_hasCommand) || !r.flag(info.m_silent) || !r.atEnd())
        return std::nullopt;
    return info;
}
