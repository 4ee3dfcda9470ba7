#include "LumoText.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QVariant>

#include <map>
#include <mutex>
#include <vector>

#include "plat/folders.h"
#include "plat/library.h"
#include "plat/registry.h"
#include "plat/text.h"

namespace lumo {
namespace {

std::mutex g_lock;
std::mutex g_languageLock;
std::wstring g_language; // empty until a choice succeeds
std::filesystem::path g_folder;

// Values are read into a buffer of 8192 bytes.
constexpr DWORD kValueBytes = 8192;

constexpr std::size_t kPreferenceUnits = 2048;
using PreferredListFn = int (*)(unsigned long, wchar_t*, unsigned long);

std::vector<std::wstring> preferenceList()
{
    std::vector<std::wstring> list;
    const std::filesystem::path file = ProgramFolder() / "ORVELMUIDLL.so";
    plat::SharedLibrary library;
    if (!std::filesystem::exists(file) || !library.load(file))
        return list;
    const auto call = library.function<PreferredListFn>("GetOriginalPreferredUILanguagesListW");
    if (call == nullptr)
        return list;
    std::vector<wchar_t> buffer(kPreferenceUnits, L'\0');
    if (call(8, buffer.data(), kPreferenceUnits) == 0)
        return list;
    buffer.back() = L'\0';
    const std::wstring text(buffer.data());
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t colon = std::min(text.find(L':', from), text.size());
        if (colon > from)
            list.push_back(text.substr(from, colon - from));
        from = colon + 1;
    }
    return list;
}

std::optional<std::wstring> currentLanguage(const plat::RegKey& resources)
{
    std::optional<std::wstring> folder = resources.getString(L"CurrentLanguage");
    if (folder && folder->empty())
        return std::nullopt;
    return folder;
}

std::optional<std::wstring> choose()
{
    plat::RegKey resources;
    if (resources.open(HKEY_LOCAL_MACHINE, kResourcesKey, KEY_READ) != ERROR_SUCCESS)
        return std::nullopt;
    const std::vector<std::wstring> preferred = preferenceList();
    if (preferred.empty())
        return currentLanguage(resources);
    std::map<std::wstring, std::wstring> byCode;
    for (const std::wstring& name : resources.subKeyNames()) {
        if (name.size() > 260)
            continue;
        plat::RegKey folder;
        if (folder.open(resources.handle(), name, KEY_READ) != ERROR_SUCCESS)
            continue;
        DWORD type = REG_NONE;
        const std::optional<std::vector<BYTE>> raw = folder.getBinary(L"", &type);
        const std::optional<std::wstring> code = folder.getString(L"");
        if (raw && type == REG_SZ && code && !code->empty())
            byCode.emplace(*code, name);
    }
    if (byCode.empty())
        return currentLanguage(resources);
    for (const std::wstring& code : preferred)
        if (auto it = byCode.find(code); it != byCode.end())
            return it->second;
    return std::nullopt;
}

const std::map<UINT, const char*> kStrings = {
    {101, "Search"},
    {102, "Lumora"},
    {104, "Version %s"},
    {106, "Would you like to cancel the current processing and to exit the application?"},
    {208, "Quick Scan"},
    {210, "Scan"},
    {212, "SNS Upload"},
    {214, "E-Book Conversion"},
    {216, "Send Fax"},
    {218, "Configuration"},
    {2001, "Returns to the home screen"},
    {2002, "View application version information"},
    {2003, "View the help file for Lumora"},
    {2004, "Click the Search button to look for scanners and to connect to selected device"},
    {2051, "Scan a document with the settings provided in Configuration"},
    {2052, "Select a scanning type (Image Scanning, Document Scanning, Text Converting, or Book Scanning) or "
           "access scanning favorites"},
    {2053, "Upload scans or existing files to a social networking site"},
    {2054, "Convert scanned files or existing documents to the .epub format"},
    {2055, "Use the network fax driver to fax existing files"},
    {2056, "Provide Common and Quick Scan settings"},
    {3051, "Scanner is not selected or not connected or it is busy with another scan job. If it's warming up, "
           "you should wait for the connection status for a while"},
    {3056, "SNS Upload is not available, probably, due to lack of .NET Framework support in your system. You "
           "can try to <A>reinstall SNS Upload</A> and then to run Lumora again"},
    {3057, "SNS Upload is not available, because your Internet Explorer is obsolete. You need to install "
           "Internet Explorer of the version 7 or higher and then to run Lumora again"},
    {3060, "Fax functionality is not available, because it is not supported by selected device or network fax "
           "driver is not installed"},
};

QString textOf(const QWidget* w)
{
    const QVariant v = w->property("text");
    return v.isValid() ? v.toString() : QString();
}

int idOf(const QWidget* w)
{
    bool ok = false;
    const int id = w->objectName().toInt(&ok);
    return ok ? id : 0;
}

} // namespace

std::filesystem::path ProgramFolder()
{
    std::lock_guard<std::mutex> l(g_lock);
    return g_folder.empty() ? plat::programDir() : g_folder;
}

void SetProgramFolder(const std::filesystem::path& folder)
{
    std::lock_guard<std::mutex> l(g_lock);
    g_folder = folder;
}

// The full, resolved path; the path as given when it cannot be resolved.
std::wstring ResourceFileName(const std::filesystem::path& module)
{
    std::error_code ec;
    std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(module, ec), ec);
    if (ec || full.empty())
        full = module;
    return L"LumoRes-" + plat::fromUtf8(full.stem().string()) + L".xml";
}

std::wstring OwnResourceFile()
{
    return L"LumoRes-LumoWizard.xml";
}

std::optional<std::wstring> ChooseLanguage()
{
    std::lock_guard<std::mutex> l(g_languageLock);
    if (!g_language.empty())
        return g_language;
    std::optional<std::wstring> folder = choose();
    if (folder && !folder->empty())
        g_language = *folder;
    return folder;
}

void ForgetLanguageChoice()
{
    std::lock_guard<std::mutex> l(g_languageLock);
    g_language.clear();
}

std::optional<std::wstring> LookUp(std::wstring_view valueName, std::wstring_view resourceFile)
{
    const std::wstring folder = ChooseLanguage().value_or(L"English");
    plat::RegKey key;
    if (key.open(HKEY_LOCAL_MACHINE, std::wstring(kResourcesKey) + L"\\" + folder + L"\\" + std::wstring(resourceFile),
                 KEY_READ) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<BYTE> data(kValueBytes / 2 * sizeof(wchar_t));
    DWORD size = static_cast<DWORD>(data.size());
    DWORD type = REG_NONE;
    if (plat::regQueryValue(key.handle(), valueName, &type, data.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ)
        return std::nullopt;
    std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    if (type == REG_MULTI_SZ) {
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        for (wchar_t& c : text)
            if (c == L'\0')
                c = L'\n';
    } else {
        text = text.substr(0, text.find(L'\0'));
    }
    if (text.empty())
        return std::nullopt;
    return text;
}

std::wstring BuiltInString(UINT id)
{
    const auto it = kStrings.find(id);
    return it == kStrings.end() ? std::wstring() : plat::fromUtf8(it->second);
}

std::wstring LoadString(UINT id)
{
    if (std::optional<std::wstring> text = LookUp(L"String#" + std::to_wstring(id), OwnResourceFile()))
        return *text;
    return BuiltInString(id);
}

int RightToLeft()
{
    const std::optional<std::wstring> folder = ChooseLanguage();
    if (!folder)
        return -1;
    plat::RegKey key;
    if (key.open(HKEY_LOCAL_MACHINE, std::wstring(kResourcesKey) + L"\\" + *folder, KEY_READ) != ERROR_SUCCESS)
        return -1;
    const std::optional<DWORD> rtl = key.getDword(L"RTL");
    return rtl ? static_cast<int>(*rtl) : -1;
}

QWidget* Control(const QWidget* dialog, int id)
{
    return dialog->findChild<QWidget*>(QString::number(id));
}

void LocalizeDialog(QWidget* dialog, int dialogId)
{
    const std::wstring prefix = L"Dialog#" + std::to_wstring(dialogId) + L"#String#";
    if (std::optional<std::wstring> caption = LookUp(prefix + L"caption", OwnResourceFile()))
        dialog->setWindowTitle(QString::fromStdWString(*caption));
    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const int id = idOf(child);
        if (id == 0 || textOf(child).left(260).isEmpty())
            continue;
        if (std::optional<std::wstring> text = LookUp(prefix + std::to_wstring(id), OwnResourceFile()))
            child->setProperty("text", QString::fromStdWString(*text));
    }
}

void ApplyLayoutDirection(QWidget* dialog)
{
    if (RightToLeft() > 0 && dialog->layoutDirection() != Qt::RightToLeft)
        dialog->setLayoutDirection(Qt::RightToLeft);
}

void ApplyDialogFonts(QWidget* dialog, const FontEntry* table)
{
    const QFont base = dialog->font();
    std::map<int, QFont> fonts;
    for (const FontEntry* e = table; e->controlId != kTableEnd; ++e) {
        QFont f = base;
        if (e->face != nullptr)
            f.setFamily(QString::fromUtf8(e->face).left(32));
        if (e->sizeChange != FontEntry::kKeep && f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() + e->sizeChange);
        if (e->weight != FontEntry::kKeep)
            f.setWeight(QFont::Weight(e->weight));
        if (e->italic != FontEntry::kKeepFlag)
            f.setItalic(e->italic != 0);
        if (e->underline != FontEntry::kKeepFlag)
            f.setUnderline(e->underline != 0);
        fonts[e->controlId] = f;
    }
    const auto all = fonts.find(kAllControls);
    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const auto own = fonts.find(idOf(child));
        if (own != fonts.end() && own->first != kAllControls)
            child->setFont(own->second);
        else if (all != fonts.end())
            child->setFont(all->second);
    }
}

void PrepareDialog(QWidget* dialog, int dialogId, const FontEntry* fonts)
{
    ApplyLayoutDirection(dialog);
    LocalizeDialog(dialog, dialogId);
    ApplyDialogFonts(dialog, fonts);
}

constexpr int K = FontEntry::kKeep;
constexpr std::uint8_t KF = FontEntry::kKeepFlag;

const FontEntry kWizardFonts[] = {
    {kAllControls, "Segoe UI", K, K, KF, KF},
    {2004, "Segoe UI", 2, 400, 0, 0},
    {2005, "Segoe UI", 2, 400, 0, 0},
    {2006, "Segoe UI", 2, 400, 0, 0},
    {kTableEnd, nullptr, K, K, KF, KF},
};
const FontEntry kHomeFonts[] = {
    {kAllControls, "Segoe UI", K, K, KF, KF},
    {kTableEnd, nullptr, K, K, KF, KF},
};
const FontEntry kAboutFonts[] = {
    {kAllControls, "Segoe UI", K, K, KF, KF},
    {kTableEnd, nullptr, K, K, KF, KF},
};

QRect DialogRect(const QFont& font, int x, int y, int cx, int cy)
{
    const QFontMetrics m(font);
    const int bx = std::max(1, m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52);
    const int by = std::max(1, m.height());
    return QRect(x * bx / 4, y * by / 8, cx * bx / 4, cy * by / 8);
}

} // namespace lumo
