// The library's localization object: its locale and translator from the UI configuration, the
// right-to-left flag of the common-localization translator's locale, made once for every thread.
#include "../src/DevIOLocalize.h"

#include "localization/TranslatorFactory.h"
#include "qvrtest/confighome.h"

#include <gtest/gtest.h>

#include <thread>

using Alert::DevIO::Localize;

namespace {

// A translator that reports the locale the test sets.
class LocaleTranslator : public ITranslator {
public:
    static inline std::wstring reported;
    static inline std::wstring initializedWith;
    bool Translate(const std::wstring&, std::wstring&, int) override { return false; }
    void Initialize(const std::wstring& configXml) override { initializedWith = configXml; }
    void SetLocale(const std::wstring& locale) override
    {
        m_targetLocale = reported.empty() ? locale : reported;
    }
};

// The UI configuration's "Localize" entry with the locale and translator type; the test translator
// is filed under both types the library takes.
class LocalizeHome {
public:
    LocalizeHome(const std::string& locale, const std::string& type)
        : config_(qvrtest::uiSection("<Localize><locale>" + locale + "</locale><translator type=\"" + type +
                                     "\"><genmode>0</genmode></translator></Localize>"))
    {
        for (const wchar_t* t : {L"commonlocalize", L"xmlmap"})
            TranslatorFactory::Register(t, [] { return std::make_unique<LocaleTranslator>(); });
    }
    ~LocalizeHome()
    {
        for (const wchar_t* t : {L"commonlocalize", L"xmlmap"})
            TranslatorFactory::Register(t, {});
    }

private:
    qvrtest::ConfigHome config_;
};

} // namespace

TEST(DevIOLocalize, WithoutAConfigurationTheLocaleIsEn)
{
    qvrtest::ConfigHome config("");
    EXPECT_EQ(Localize::Instance()->GetCurrentLocale(), L"en");
    EXPECT_FALSE(Localize::Instance()->IsRightToLeft());
}

TEST(DevIOLocalize, XmlMapTypeInCapitals)
{
    LocalizeHome home("de", "XMLMAP");
    LocaleTranslator::reported = L"fr"; // the xml-map translator's own locale does not count
    EXPECT_EQ(Localize::Instance()->GetCurrentLocale(), L"de");
    EXPECT_NE(LocaleTranslator::initializedWith.find(L"translator"), std::wstring::npos);
}

TEST(DevIOLocalize, CommonLocalizationLocaleHbIsRightToLeft)
{
    LocalizeHome home("en", "commonlocalize");
    LocaleTranslator::reported = L"HB";
    EXPECT_EQ(Localize::Instance()->GetCurrentLocale(), L"hb");
    EXPECT_TRUE(Localize::Instance()->IsRightToLeft());
}

TEST(DevIOLocalize, CommonLocalizationLocaleEnIsLeftToRight)
{
    LocalizeHome home("hb", "commonlocalize");
    LocaleTranslator::reported = L"en";
    EXPECT_EQ(Localize::Instance()->GetCurrentLocale(), L"en");
    EXPECT_FALSE(Localize::Instance()->IsRightToLeft());
}

TEST(DevIOLocalize, AWebTranslatorIsNone)
{
    LocalizeHome home("de", "google");
    EXPECT_EQ(Localize::Instance()->GetCurrentLocale(), L"de");
    EXPECT_TRUE(LocaleTranslator::initializedWith.empty());
}

TEST(DevIOLocalize, TwoThreadsGetOneObject)
{
    qvrtest::ConfigHome config("");
    Localize* seen[2] = {};
    std::thread a([&] { seen[0] = Localize::Instance(); });
    std::thread b([&] { seen[1] = Localize::Instance(); });
    a.join();
    b.join();
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
}
