// Classification of host texts.
#include "HostText.h"

#include <arpa/inet.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Splits the text at every separator.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

// Four decimal parts, each at most 255; leading zeros are decimal, never octal.
bool parseIPv4(std::string_view text, std::array<std::uint8_t, 4>& out)
{
    const std::vector<std::string_view> parts = split(text, '.');
    if (parts.size() != 4)
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        if (parts[i].empty() || parts[i].size() > 16)
            return false;
        unsigned value = 0;
        for (char c : parts[i]) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value > 255)
            return false;
        out[i] = static_cast<std::uint8_t>(value);
    }
    return true;
}

// One group of 1 or more hexadecimal digits whose value is at most ffff.
bool parseGroup(std::string_view text, std::uint16_t& out)
{
    if (text.empty() || text.size() > 32)
        return false;
    unsigned value = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(digit);
        if (value > 0xFFFF)
            return false;
    }
    out = static_cast<std::uint16_t>(value);
    return true;
}

// The groups of one side of "::"; the last piece may be an IPv4 literal when `lastMayBeV4`.
bool parseGroups(std::string_view text, std::vector<std::uint16_t>& groups, bool lastMayBeV4)
{
    if (text.empty())
        return true;
    const std::vector<std::string_view> pieces = split(text, ':');
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (lastMayBeV4 && i + 1 == pieces.size() && pieces[i].find('.') != std::string_view::npos) {
            std::array<std::uint8_t, 4> v4{};
            if (!parseIPv4(pieces[i], v4))
                return false;
            groups.push_back(static_cast<std::uint16_t>(v4[0] << 8 | v4[1]));
            groups.push_back(static_cast<std::uint16_t>(v4[2] << 8 | v4[3]));
            continue;
        }
        std::uint16_t g = 0;
        if (!parseGroup(pieces[i], g))
            return false;
        groups.push_back(g);
    }
    return true;
}

// The 16 bytes of an RFC 4291 text form, and its zone.
bool parseIPv6(std::string_view text, std::array<std::uint8_t, 16>& out, std::string_view& zone)
{
    if (const std::size_t pct = text.find('%'); pct != std::string_view::npos) {
        zone = text.substr(pct + 1);
        text = text.substr(0, pct);
        if (zone.empty() || zone.size() > 64)
            return false;
        for (char c : zone)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'))
                return false;
    }
    if (text.empty())
        return false;
    std::vector<std::uint16_t> head, tail;
    const std::size_t gap = text.find("::");
    if (gap != std::string_view::npos) {
        if (text.find("::", gap + 1) != std::string_view::npos)
            return false;
        if (!parseGroups(text.substr(0, gap), head, false) ||
            !parseGroups(text.substr(gap + 2), tail, true) || head.size() + tail.size() > 7)
            return false;
    } else if (!parseGroups(text, head, true) || head.size() != 8) {
        return false;
    }
    std::array<std::uint16_t, 8> groups{};
    std::copy(head.begin(), head.end(), groups.begin());
    std::copy(tail.begin(), tail.end(), groups.end() - static_cast<std::ptrdiff_t>(tail.size()));
    for (std::size_t i = 0; i < 8; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
        out[2 * i + 1] = static_cast<std::uint8_t>(groups[i]);
    }
    return true;
}

} // namespace

// Four decimal parts, white space allowed after the last.
bool IsIPv4Literal(std::string_view text, std::string* canonical)
{
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string_view::npos)
        return false;
    std::array<std::uint8_t, 4> v4{};
    if (!parseIPv4(text.substr(0, end + 1), v4))
        return false;
    if (canonical) {
        char dotted[16];
        std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", v4[0], v4[1], v4[2], v4[3]);
        *canonical = dotted;
    }
    return true;
}

// An RFC 4291 text form with an optional zone.
bool IsIPv6Literal(std::string_view text, std::string* canonical)
{
    std::array<std::uint8_t, 16> bytes{};
    std::string_view zone;
    if (!parseIPv6(text, bytes, zone))
        return false;
    if (canonical) {
        char form[INET6_ADDRSTRLEN];
        inet_ntop(AF_INET6, bytes.data(), form, sizeof form);
        *canonical = form;
        if (!zone.empty())
            *canonical += "%" + std::string(zone);
    }
    return true;
}

// Any other text.
bool IsHostName(std::string_view text)
{
    return !IsIPv4Literal(text) && !IsIPv6Literal(text);
}
