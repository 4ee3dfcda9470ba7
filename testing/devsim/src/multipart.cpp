// Reading multipart/form-data bodies and Basic credentials.
#include "devsim/multipart.h"

#include "plat/text.h"

#include <cctype>

namespace devsim {
namespace {

// Trims blanks and tabs at both ends.
std::string_view trim(std::string_view s)
{
    return plat::trim(s, " \t");
}

// The value of parameter `key` in "type; a=b; c="d"" text, or "".
std::string param(std::string_view value, std::string_view key)
{
    std::size_t pos = value.find(';');
    while (pos != std::string_view::npos) {
        std::size_t next = value.find(';', pos + 1);
        std::string_view tok =
            trim(value.substr(pos + 1, next == std::string_view::npos ? next : next - pos - 1));
        std::size_t eq = tok.find('=');
        if (eq != std::string_view::npos && plat::toLowerAscii(trim(tok.substr(0, eq))) == key) {
            std::string_view v = trim(tok.substr(eq + 1));
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
                v = v.substr(1, v.size() - 2);
            return std::string(v);
        }
        pos = next;
    }
    return "";
}

} // namespace

std::string multipartBoundary(std::string_view contentType)
{
    std::size_t semi = contentType.find(';');
    if (plat::toLowerAscii(trim(contentType.substr(0, semi))) != "multipart/form-data")
        return "";
    return param(contentType, "boundary");
}

// Each part: "--boundary" CRLF, header lines, CRLF, content, CRLF before the next delimiter.
std::vector<MultipartPart> parseMultipart(std::string_view body, const std::string& boundary, bool& closed)
{
    std::vector<MultipartPart> parts;
    closed = false;
    if (boundary.empty())
        return parts;
    const std::string delim = "--" + boundary;
    std::size_t pos = body.find(delim);
    while (pos != std::string_view::npos) {
        pos += delim.size();
        if (body.substr(pos, 2) == "--") {
            closed = true;
            break;
        }
        if (body.substr(pos, 2) != "\r\n")
            break;
        pos += 2;
        std::size_t headEnd = body.find("\r\n\r\n", pos);
        if (headEnd == std::string_view::npos)
            break;
        MultipartPart part;
        std::string_view head = body.substr(pos, headEnd - pos);
        while (!head.empty()) {
            std::size_t eol = head.find("\r\n");
            std::string_view line = head.substr(0, eol);
            std::size_t colon = line.find(':');
            if (colon != std::string_view::npos)
                part.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                          std::string(trim(line.substr(colon + 1))));
            head = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 2);
        }
        for (const auto& [n, v] : part.headers)
            if (plat::toLowerAscii(n) == "content-disposition") {
                part.name = param(v, "name");
                part.filename = param(v, "filename");
            }
        std::size_t start = headEnd + 4;
        std::size_t next = body.find("\r\n" + delim, start);
        part.content.assign(body.substr(start, next == std::string_view::npos ? next : next - start));
        parts.push_back(std::move(part));
        pos = next == std::string_view::npos ? next : next + 2;
    }
    return parts;
}

bool decodeBase64(std::string_view in, std::string& out)
{
    out.clear();
    unsigned acc = 0;
    int bits = 0;
    for (char c : in) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=')
            break;
        else
            return false;
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return true;
}

} // namespace devsim
