// The translator of type "google": a web translation service reached over HTTP on the host its
// settings name, with an optional cache file per locale.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "localization/ITranslator.h"

class GoogleTranslator : public ITranslator {
public:
    GoogleTranslator();

    bool Translate(const std::wstring& text, std::wstring& out, int module) override;
    void Initialize(const std::wstring& configXml) override;
    void SetLocale(const std::wstring& locale) override;

    // The request path for a text: the languages and the text percent-encoded.
    std::wstring RequestPath(const std::wstring& text) const;
    // The translation in a reply body; false unless the reply reports status 200 and holds a
    // translation that is not empty, at most kMaxTranslation characters long and free of markup and
    // control characters.
    static bool ReadReply(std::string_view bytes, std::wstring& out);

    // The longest translation taken from a reply.
    static constexpr std::size_t kMaxTranslation = 2048;
    // The longest reply body read.
    static constexpr std::size_t kMaxReplyBytes = 64 * 1024;
    // The time one request may take, in milliseconds.
    static constexpr long kRequestTimeoutMs = 10000;

private:
    // The translation from the map, after reading the cache file on the first call.
    bool LookupCache(const std::wstring& text, std::wstring& out);
    // Keeps a translation in the map and, with the cache on, in the cache file.
    void AddToCache(const std::wstring& text, const std::wstring& translation);
    // Asks the service; true with the translation only for a sound reply.
    bool SendRequest(const std::wstring& path, std::wstring& out);

    std::wstring m_host;
    bool m_doCache = false;
    std::wstring m_cacheFolder;
    bool m_cacheFileRead = false;
    std::map<std::wstring, std::wstring> m_map;
};
