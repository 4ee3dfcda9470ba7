#include "PCScanInputLanguage.h"

#include <plat/textinput.h>

#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>

#include <map>

namespace PCScanInputLanguage {

// The language's code, the four languages that depend on their territory aside.
std::wstring CodeOf(const std::string& locale)
{
    const std::string language = locale.substr(0, locale.find_first_of("_-"));
    const std::size_t cut = locale.find_first_of("_-");
    const std::string territory = cut == std::string::npos ? "" : locale.substr(cut + 1, 2);
    if (language == "zh")
        return territory == "CN" || territory == "SG" ? L"CP" : L"CT";
    if (language == "fr")
        return territory == "CA" ? L"EN" : L"FN";
    if (language == "pt")
        return territory == "PT" ? L"PT" : L"BP";
    static const std::map<std::string, const wchar_t*> codes = {
        {"ar", L"AB"}, {"bg", L"BG"}, {"ca", L"CA"}, {"cs", L"CZ"}, {"da", L"DN"},
        {"de", L"GR"}, {"el", L"EL"}, {"es", L"SP"}, {"fi", L"FI"}, {"he", L"HB"},
        {"hu", L"HU"}, {"it", L"IT"}, {"ja", L"JP"}, {"ko", L"KR"}, {"nl", L"DT"},
        {"nb", L"NR"}, {"nn", L"NR"}, {"no", L"NR"}, {"pl", L"PO"}, {"ru", L"RU"},
        {"sv", L"SW"}, {"tr", L"TK"}, {"ka", L"KA"}, {"mn", L"MN"}, {"bo", L"BO"},
    };
    auto it = codes.find(language);
    return it != codes.end() ? it->second : L"EN";
}

// The probe's locale, else the input method's.
std::wstring Code()
{
    std::string locale = plat::inputLanguage();
    if (locale.empty() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
        QGuiApplication::platformName() != QLatin1String("offscreen"))
        locale = QGuiApplication::inputMethod()->locale().name().toStdString();
    return CodeOf(locale);
}

} // namespace PCScanInputLanguage
