// The three translators: map files, the web translator against a loopback stub of the service, and
// the localization server's translator against a stand-in class.
#include "common/FileUtil.h"
#include "localization/CommonLocalize.h"
#include "localization/GoogleTranslator.h"
#include "localization/Localize.h"
#include "localization/TranslationFile.h"
#include "localization/TranslatorFactory.h"
#include "localization/XmlMapTranslator.h"

#include "plat/com.h"

#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The whole file as bytes.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A stand-in for the translation service on port 80 of a private loopback address: it records each
// request path and answers every request with one status and body.
class StubService {
public:
    StubService()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(80);
        inet_pton(AF_INET, address_.ip().c_str(), &a.sin_addr);
        listening_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 4) == 0;
        if (listening_)
            thread_ = std::thread([this] { serve(); });
    }
    ~StubService()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        close(fd_);
    }
    bool listening() const { return listening_; }
    std::wstring host() const { return plat::fromUtf8(address_.ip()); }
    // What every later request gets.
    void answer(int status, std::string body)
    {
        std::lock_guard<std::mutex> hold(lock_);
        status_ = status;
        body_ = std::move(body);
    }
    // The paths asked so far.
    std::vector<std::string> paths()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return paths_;
    }

private:
    // Accepts connections until stopped, one request each.
    void serve()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0)
                continue;
            timeval limit{2, 0};
            setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            std::string request;
            char buf[4096];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                request.append(buf, static_cast<std::size_t>(n));
            }
            std::string reply;
            {
                std::lock_guard<std::mutex> hold(lock_);
                std::size_t start = request.find(' ');
                std::size_t end = request.find(' ', start + 1);
                if (start != std::string::npos && end != std::string::npos)
                    paths_.push_back(request.substr(start + 1, end - start - 1));
                reply = "HTTP/1.1 " + std::to_string(status_) +
                        " Stub\r\nContent-Length: " + std::to_string(body_.size()) +
                        "\r\nConnection: close\r\n\r\n" + body_;
            }
            send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(c);
        }
    }

    qvrtest::LoopbackAddress address_;
    int fd_ = -1;
    bool listening_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;
    int status_ = 200;
    std::string body_;
    std::vector<std::string> paths_;
};

// A service reply carrying a translation.
std::string replyOf(const std::string& translation, int status = 200)
{
    return "{\"responseData\": {\"translatedText\":\"" + translation +
           "\"}, \"responseDetails\": null, \"responseStatus\": " + std::to_string(status) + "}";
}

// A web translator for a locale on the stub's host, caching in the folder when one is given.
GoogleTranslator webTranslator(const std::wstring& host, const std::wstring& locale,
                               const fs::path& cache = {})
{
    GoogleTranslator t;
    std::wstring config = L"<translator type=\"google\"><host>" + host + L"</host>";
    if (!cache.empty())
        config += L"<docache>1</docache><cachepath>" + plat::fromUtf8(cache.string()) + L"</cachepath>";
    t.Initialize(config + L"</translator>");
    t.SetLocale(locale);
    return t;
}

// A stand-in for the localization server: it records its initialisations and translates the texts
// of module 1 by putting them in brackets; it reports the locale and language id the test sets.
class StandInLocalize : public plat::com::ComObject<IQVRLocalize_CALDER> {
public:
    static inline std::vector<std::wstring> initialisations;
    static inline std::wstring muiLocale;
    static inline bool muiLocaleNull = false;
    static inline int muiLangId = 0;

    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, plat::com::Variant*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT Initialize(int moduleFlag, LONG doCache) override
    {
        initialisations.push_back(L"Initialize " + std::to_wstring(moduleFlag) + L" " +
                                  std::to_wstring(doCache));
        return S_OK;
    }
    HRESULT InitializeWithLocale(int moduleFlag, LONG doCache, const BSTR& localeId) override
    {
        initialisations.push_back(L"InitializeWithLocale " + std::to_wstring(moduleFlag) + L" " +
                                  std::to_wstring(doCache) + L" " + localeId.str());
        return S_OK;
    }
    HRESULT UnInitialize() override { return S_OK; }
    HRESULT GetString(const BSTR&, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetStringForLocale(const BSTR&, const BSTR&, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetStringFromModule(int moduleId, const BSTR& enStr, BSTR* localStr) override
    {
        if (moduleId != 1)
            return E_FAIL;
        *localStr = BSTR(L"[" + enStr.str() + L"]");
        return S_OK;
    }
    HRESULT GetStringFromModuelAndLocale(int, const BSTR&, const BSTR&, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetLocaMUIlID(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetLocaMUIlIDandLangId(int* iLangId, BSTR* localId) override
    {
        *iLangId = muiLangId;
        *localId = muiLocaleNull ? BSTR(nullptr) : BSTR(muiLocale);
        return S_OK;
    }
    HRESULT SetPriority(ENUM_QVR_LOC_MODULE, int) override { return E_NOTIMPL; }
    HRESULT OnInstallUnInstall(int install) override
    {
        initialisations.push_back(L"OnInstallUnInstall " + std::to_wstring(install));
        return S_OK;
    }
    HRESULT IsClientTypeValid(tagLocalizationClientType) override { return S_OK; }
    HRESULT get_clientType(tagLocalizationClientType*) override { return E_NOTIMPL; }
    HRESULT put_clientType(tagLocalizationClientType) override { return E_NOTIMPL; }
};

// Registers the stand-in under the server's class id while it lives.
struct StandInRegistered {
    StandInRegistered(std::wstring locale, int langId, bool nullLocale = false)
    {
        StandInLocalize::initialisations.clear();
        StandInLocalize::muiLocale = std::move(locale);
        StandInLocalize::muiLangId = langId;
        StandInLocalize::muiLocaleNull = nullLocale;
        plat::com::registerClass(CLSID_QVRLocalize_CALDER, &plat::com::createObject<StandInLocalize>);
    }
    ~StandInRegistered() { plat::com::unregisterClass(CLSID_QVRLocalize_CALDER); }
};

} // namespace

TEST(TranslatorFactory, FilesTheThreeTranslatorsByType)
{
    EXPECT_NE(dynamic_cast<CommonLocalize*>(TranslatorFactory::Create(L"CommonLocalize").get()), nullptr);
    EXPECT_NE(dynamic_cast<GoogleTranslator*>(TranslatorFactory::Create(L"google").get()), nullptr);
    EXPECT_NE(dynamic_cast<XmlMapTranslator*>(TranslatorFactory::Create(L"XMLMAP").get()), nullptr);
    EXPECT_EQ(TranslatorFactory::Create(L"other"), nullptr);
}

TEST(XmlMapTranslator, TranslatesFromTheLocalesMapFile)
{
    fs::path folder = qvrtest::currentHome().root() / "maps";
    fs::create_directories(folder);
    std::ofstream(folder / "fr.xml") << "<strings><string en=\"Print\" local=\"Imprimer\"/>"
                                        "<string en=\"Blank\" local=\"\"/><string en=\"Scan\"/>"
                                        "<string en=\"Print\" local=\"Imprimer &amp; plus\"/></strings>";
    setenv("QVR_MAP_FOLDER", folder.c_str(), 1);
    XmlMapTranslator t;
    t.Initialize(L"<translator type=\"xmlmap\"><path>%QVR_MAP_FOLDER%</path></translator>");
    t.SetLocale(L"fr");
    struct Case {
        const wchar_t* text;
        const wchar_t* out;
        bool found;
    };
    for (const Case& c : {Case{L"Print", L"Imprimer & plus", true}, // a later entry wins
                          Case{L"Blank", L"", true},                // an empty local is an empty text
                          Case{L"Scan", L"", true},                 // a missing attribute reads as empty
                          Case{L"Fax", L"Fax", false}}) {
        std::wstring out = L"x";
        EXPECT_EQ(t.Translate(c.text, out, 1), c.found) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
    }
    // the source language reads no file; a locale without a file misses every text
    std::wstring out;
    t.SetLocale(L"EN");
    EXPECT_TRUE(t.Translate(L"Print", out, 1));
    EXPECT_EQ(out, L"Print");
    t.SetLocale(L"de");
    EXPECT_FALSE(t.Translate(L"Print", out, 1));
    EXPECT_EQ(out, L"Print");
    unsetenv("QVR_MAP_FOLDER");
}

TEST(GoogleTranslator, ReadsOnlySoundReplies)
{
    struct Case {
        std::string reply;
        const wchar_t* out; // null: refused
    };
    const Case cases[] = {
        {replyOf("Imprimer"), L"Imprimer"},
        {replyOf("dit \\\"oui\\\""), L"dit \\\"oui\\\""}, // escapes stay as sent
        {replyOf("Imprimer", 403), nullptr},
        {"{\"responseStatus\": 200, \"responseStatus\": 500}", nullptr},
        {"{\"responseData\": null, \"responseStatus\": 200}", nullptr},
        {"{\"translatedText\":\"sans fin\", \"responseStatus\": 200", L"sans fin\", \"responseStatus\": 200"},
        {replyOf(""), nullptr},
        {replyOf("<img src=x onerror=alert(1)>"), nullptr},
        {replyOf("deux\nlignes"), nullptr},
        {replyOf(std::string(GoogleTranslator::kMaxTranslation + 1, 'a')), nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        std::wstring out = L"unchanged";
        EXPECT_EQ(GoogleTranslator::ReadReply(c.reply, out), c.out != nullptr) << c.reply.substr(0, 80);
        EXPECT_EQ(out, c.out ? c.out : L"unchanged") << c.reply.substr(0, 80);
    }
}

TEST(GoogleTranslator, AsksTheServiceWithTheTextEscapedAndCachesOnlyTranslations)
{
    StubService stub;
    ASSERT_TRUE(stub.listening());
    fs::path cache = qvrtest::currentHome().root() / "cache" / "Strings";
    GoogleTranslator t = webTranslator(stub.host(), L"fr", cache);
    std::wstring out;

    // the source language in any case asks nothing
    GoogleTranslator english = webTranslator(stub.host(), L"EN");
    EXPECT_TRUE(english.Translate(L"Print", out, 1));
    EXPECT_EQ(out, L"Print");
    EXPECT_TRUE(stub.paths().empty());

    // a failed reply: the English text, false, nothing cached
    stub.answer(500, replyOf("Erreur"));
    EXPECT_FALSE(t.Translate(L"Print", out, 1));
    EXPECT_EQ(out, L"Print");
    stub.answer(200, replyOf("Imprimer", 400));
    EXPECT_FALSE(t.Translate(L"Print", out, 1));
    EXPECT_FALSE(fs::exists(cache / "fr.xml"));

    stub.answer(200, replyOf("Imprimer & plus"));
    EXPECT_TRUE(t.Translate(L"A&b c/\u00fc?q=1", out, 1));
    EXPECT_EQ(out, L"Imprimer & plus");
    std::vector<std::string> paths = stub.paths();
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[2],
              "/ajax/services/language/translate?v=1.0&langpair=en%7Cfr&q=A%26b%20c%2F%C3%BC%3Fq%3D1");
    EXPECT_EQ(
        readFile(cache / "fr.xml"),
        "<strings>\n\r<string en=\"A&amp;b c/\xC3\xBC?q=1\" local=\"Imprimer &amp; plus\" /></strings>");

    // a second text is appended in the same form; a text the map holds asks nothing
    stub.answer(200, replyOf("Num\xC3\xA9riser \"x\""));
    EXPECT_TRUE(t.Translate(L"Scan", out, 1));
    EXPECT_TRUE(t.Translate(L"Scan", out, 1));
    EXPECT_EQ(stub.paths().size(), 4u);
    EXPECT_EQ(readFile(cache / "fr.xml"),
              "<strings>\n\r<string en=\"A&amp;b c/\xC3\xBC?q=1\" local=\"Imprimer &amp; plus\" />"
              "\n\r<string en=\"Scan\" local=\"Num\xC3\xA9riser &quot;x&quot;\" /></strings>");

    // a new run reads the cache file once instead of asking; an entry with an empty text is asked
    // again and updated in place
    std::string withEmpty = readFile(cache / "fr.xml");
    withEmpty.insert(withEmpty.size() - std::string("</strings>").size(), "<string en=\"Fax\" local=\"\" />");
    std::ofstream(cache / "fr.xml", std::ios::binary | std::ios::trunc) << withEmpty;
    GoogleTranslator again = webTranslator(stub.host(), L"fr", cache);
    EXPECT_TRUE(again.Translate(L"Scan", out, 1));
    EXPECT_EQ(out, L"Num\u00e9riser \"x\"");
    EXPECT_EQ(stub.paths().size(), 4u);
    stub.answer(200, replyOf("T\xC3\xA9l\xC3\xA9"
                             "copie"));
    EXPECT_TRUE(again.Translate(L"Fax", out, 1));
    EXPECT_EQ(stub.paths().size(), 5u);
    std::string file = readFile(cache / "fr.xml");
    EXPECT_NE(file.find("\n\r<string en=\"Fax\" local=\"T\xC3\xA9l\xC3\xA9"
                        "copie\" /></strings>"),
              std::string::npos)
        << file;
}

TEST(GoogleTranslator, AsksNothingWithoutAPlainHost)
{
    for (const wchar_t* host : {L"", L"evil.example/x?", L"user@127.0.0.1", L"127.0.0.1:81"}) {
        GoogleTranslator t = webTranslator(host, L"fr");
        std::wstring out;
        EXPECT_FALSE(t.Translate(L"Print", out, 1)) << host;
        EXPECT_EQ(out, L"Print");
    }
}

TEST(GoogleTranslator, UnreachableServiceLeavesTheManagersCacheEnglishAndUncached)
{
    qvrtest::LoopbackAddress nobody; // nothing listens there
    fs::path shared = fs::path(plat::toUtf8(FileUtil::GetCommonAllUsersFolder()));
    fs::create_directories(shared);
    std::ofstream(shared / "Config.xml")
        << "<QVRConfig><section id=\"UI\"><Localize><locale>fr</locale>"
           "<translator type=\"google\"><host>"
        << nobody.ip() << "</host></translator></Localize></section></QVRConfig>";
    {
        Localize manager;
        std::wstring out;
        EXPECT_TRUE(manager.GetLocalizedString(L"Print", out));
        EXPECT_EQ(out, L"Print");
    }
    std::string saved = readFile(shared / "CachedFiles" / "LocalizeFile.xml");
    EXPECT_NE(saved.find("<LangCode ID=\"fr\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Print"), std::string::npos) << saved;
}

TEST(CommonLocalize, InitialisesTheServerOnceAndTakesItsLanguage)
{
    StandInRegistered server(L"de", 1031);
    CommonLocalize t;
    t.Initialize(L"<translator type=\"commonlocalize\"><genmode>1</genmode></translator>");
    t.SetLocale(L"fr");
    EXPECT_EQ(t.GetLocale(), L"de");
    EXPECT_EQ(t.GetLangId(), 1031);
    t.SetLocale(L"it");
    EXPECT_EQ(t.GetLocale(), L"it");
    EXPECT_EQ(t.GetLangId(), 1031);
    EXPECT_EQ(StandInLocalize::initialisations, std::vector<std::wstring>{L"Initialize 143 1"});

    std::wstring out;
    EXPECT_TRUE(t.Translate(L"Print", out, 1));
    EXPECT_EQ(out, L"[Print]");
    EXPECT_FALSE(t.Translate(L"Print", out, 2));
    EXPECT_EQ(out, L"Print");
}

TEST(CommonLocalize, SettingsAndServerAnswers)
{
    struct Case {
        const wchar_t* config;
        const wchar_t* muiLocale;
        bool nullLocale;
        int muiLangId;
        const wchar_t* locale;
        int langId;
        const wchar_t* initialisation;
    };
    const Case cases[] = {
        {L"<translator><ignoremui>1</ignoremui></translator>", L"de", false, 1031, L"fr", 1033,
         L"InitializeWithLocale 15 1 fr"},
        {L"<translator><genmode>yes</genmode></translator>", L"", true, 0, L"fr", 1033, L"Initialize 15 1"},
        {L"<translator/>", L"", false, 1036, L"fr", 1036, L"Initialize 15 1"},
    };
    for (const Case& c : cases) {
        StandInRegistered server(c.muiLocale, c.muiLangId, c.nullLocale);
        CommonLocalize t;
        t.Initialize(c.config);
        t.SetLocale(L"fr");
        EXPECT_EQ(t.GetLocale(), c.locale) << c.config;
        EXPECT_EQ(t.GetLangId(), c.langId) << c.config;
        EXPECT_EQ(StandInLocalize::initialisations, std::vector<std::wstring>{c.initialisation}) << c.config;
    }
}

TEST(CommonLocalize, WithoutTheServerEveryTextStaysEnglish)
{
    CommonLocalize t;
    t.Initialize(L"<translator/>");
    t.SetLocale(L"fr");
    EXPECT_EQ(t.GetLocale(), L"fr");
    std::wstring out;
    EXPECT_FALSE(t.Translate(L"Print", out, 1));
    EXPECT_EQ(out, L"Print");
}

TEST(LocalizeServer, InstallAndUninstallReachTheServerWhenThereIsOne)
{
    Localize* localize = Localize::Instance();
    localize->NotifyInstallUninstall(1); // no server registered: nothing happens
    {
        StandInRegistered server(L"en", 1033);
        localize->NotifyInstallUninstall(1);
        localize->NotifyInstallUninstall(0);
        EXPECT_EQ(StandInLocalize::initialisations,
                  (std::vector<std::wstring>{L"OnInstallUnInstall 1", L"OnInstallUnInstall 0"}));
    }
}
