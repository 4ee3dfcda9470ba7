#include "localization/GoogleTranslator.h"

#include <curl/curl.h>

#include <memory>

#include "common/FileUtil.h"
#include "common/StringUtil.h"
#include "localization/TranslationFile.h"
#include "localization/TranslatorSettings.h"
#include "plat/text.h"
#include "plat/trace.h"

namespace {

constexpr std::wstring_view kStatusMarker = L"\"responseStatus\":";
constexpr std::wstring_view kStartMarker = L"{\"translatedText\":\"";
constexpr std::wstring_view kEndMarker = L"\"}, \"responseDetails\"";

// The default cache folder: the all-users data folder's "Strings".
std::wstring defaultCacheFolder()
{
    std::wstring folder = FileUtil::GetCommonAllUsersFolder();
    return folder.empty() ? folder : folder + L"/Strings";
}

// Whether a host setting is a plain host name or IPv4 address (nothing that could change the URL).
bool plainHost(const std::wstring& host)
{
    if (host.empty() || host.size() > 253)
        return false;
    for (wchar_t c : host)
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
              c == L'-'))
            return false;
    return true;
}

// A text percent-encoded as UTF-8, only unreserved characters kept.
std::wstring queryEscape(const std::wstring& text)
{
    std::string utf8 = plat::toUtf8(text);
    std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(nullptr, utf8.data(), static_cast<int>(utf8.size())), &curl_free);
    return escaped ? plat::fromUtf8(escaped.get()) : std::wstring();
}

// Whether a translation may reach a page: no markup and no control characters.
bool plainTranslation(std::wstring_view text)
{
    for (wchar_t c : text)
        if (c == L'<' || c == L'>' || c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return false;
    return true;
}

// Appends a received block to the body, refusing one that grows too long.
size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* body = static_cast<std::string*>(user);
    size_t n = size * count;
    if (body->size() + n > GoogleTranslator::kMaxReplyBytes)
        return 0;
    body->append(data, n);
    return n;
}

} // namespace

// The cache folder's default.
GoogleTranslator::GoogleTranslator() : m_cacheFolder(defaultCacheFolder()) {}

// The host, the cache flag and the cache folder; the map and the file-read flag start afresh.
void GoogleTranslator::Initialize(const std::wstring& configXml)
{
    m_doCache = false;
    m_cacheFileRead = false;
    m_map.clear();
    TranslatorSettings settings(configXml);
    m_host = settings.Text("/translator/host");
    m_doCache = settings.Flag("/translator/docache");
    if (m_doCache && !settings.Text("/translator/cachepath").empty())
        m_cacheFolder = settings.Folder("/translator/cachepath");
}

// The target locale only.
void GoogleTranslator::SetLocale(const std::wstring& locale)
{
    m_targetLocale = locale;
}

// The text itself in the source language, else the cache, else the service; false when none of
// them gave a translation (nothing is cached then).
bool GoogleTranslator::Translate(const std::wstring& text, std::wstring& out, int)
{
    if (StringUtil::EqualNoCase(m_sourceLanguage, m_targetLocale)) {
        out = text;
        return true;
    }
    if (LookupCache(text, out))
        return true;
    std::wstring translation;
    if (!SendRequest(RequestPath(text), translation)) {
        out = text;
        return false;
    }
    AddToCache(text, translation);
    out = translation;
    return true;
}

// The service's request path.
std::wstring GoogleTranslator::RequestPath(const std::wstring& text) const
{
    return L"/ajax/services/language/translate?v=1.0&langpair=" + queryEscape(m_sourceLanguage) + L"%7C" +
           queryEscape(m_targetLocale) + L"&q=" + queryEscape(text);
}

// Reads the cache file once, then looks the text up.
bool GoogleTranslator::LookupCache(const std::wstring& text, std::wstring& out)
{
    if (m_doCache && !m_cacheFileRead) {
        m_cacheFileRead = true;
        TranslationFile::ReadInto(TranslationFile::PathOf(m_cacheFolder, m_targetLocale), m_map);
    }
    auto it = m_map.find(text);
    if (it == m_map.end() || it->second.empty())
        return false;
    out = it->second;
    return true;
}

// The map, then the file: the first entry of the text updated or a new one appended.
void GoogleTranslator::AddToCache(const std::wstring& text, const std::wstring& translation)
{
    m_map[text] = translation;
    if (!m_doCache)
        return;
    std::filesystem::path file = TranslationFile::PathOf(m_cacheFolder, m_targetLocale);
    TranslationFile::Entries entries;
    TranslationFile::Read(file, entries);
    bool found = false;
    for (auto& entry : entries)
        if (entry.first == text) {
            entry.second = translation;
            found = true;
            break;
        }
    if (!found)
        entries.emplace_back(text, translation);
    if (!TranslationFile::Write(file, entries))
        plat::tracef("GoogleTranslator: cannot write %s", file.c_str());
}

// One GET on port 80 of the configured host; the reply must be HTTP 200 and pass ReadReply.
bool GoogleTranslator::SendRequest(const std::wstring& path, std::wstring& out)
{
    if (!plainHost(m_host))
        return false;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        return false;
    std::string url = "http://" + plat::toUtf8(m_host) + ":80" + plat::toUtf8(path);
    std::string body;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_USERAGENT, "QVR");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (rc != CURLE_OK || status != 200) {
        plat::tracef("GoogleTranslator: request failed: %s, status %ld", curl_easy_strerror(rc), status);
        return false;
    }
    return ReadReply(body, out);
}

// The status test, then the text between the markers, then the checks on it.
bool GoogleTranslator::ReadReply(std::string_view bytes, std::wstring& out)
{
    if (bytes.empty() || bytes.size() > kMaxReplyBytes)
        return false;
    std::wstring reply = plat::fromUtf8(bytes);
    std::size_t status = reply.rfind(kStatusMarker);
    if (status == std::wstring::npos ||
        reply.find(L"200", status + kStatusMarker.size()) == std::wstring::npos)
        return false;
    std::size_t start = reply.find(kStartMarker);
    if (start == std::wstring::npos)
        return false;
    start += kStartMarker.size();
    std::size_t end = reply.find(kEndMarker, start);
    std::wstring_view text =
        std::wstring_view(reply).substr(start, end == std::wstring::npos ? end : end - start);
    if (text.empty() || text.size() > kMaxTranslation || !plainTranslation(text))
        return false;
    out.assign(text);
    return true;
}
