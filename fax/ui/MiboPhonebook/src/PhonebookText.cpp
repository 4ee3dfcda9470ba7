// The phonebook's string tables and its satellite.
#include "PhonebookText.h"
#include "plat/path.h"

#include <cstdlib>
#include <deque>
#include <vector>

namespace {

const faxloc::StringEntry kEnglish[] = {
    {IDS_REMOVE, L"Remove"},
    {IDS_NEW_RECIPIENT, L"New Recipient"},
    {IDS_NUMBER_PLACEHOLDER, L"000-00-00"},
    {IDS_COLUMN_NUMBER, L"#"},
    {IDS_COLUMN_NAME, L"Name"},
    {IDS_COLUMN_FAX, L"Fax Number"},
    {IDS_ADDRESS_EXISTS, L"This address already exists.\nPlease modify either user name or phone number."},
    {IDS_CANNOT_MODIFY, L"Cannot modify the system address book."},
    {IDS_ADDRESS_INCORRECT, L"This address is incorrect.\nPlease modify either user name or phone number."},
    {IDS_REMOVE_QUESTION, L"Are you sure you want to remove selected %d recipient(s)?"},
    {IDS_CANNOT_MODIFY_MAIL, L"Cannot modify the address book of Microsoft Outlook."},
};

// The module's resource state.
struct Resources {
    bool loaded = false;
    std::filesystem::path module;
    faxloc::CLocalizerHelperAbs satellite;
    std::deque<std::wstring> texts; // the satellite's strings, kept for the table
    std::vector<faxloc::StringEntry> table;
};

// The module's one resource record.
Resources& resources()
{
    static Resources r;
    return r;
}

} // namespace

// The satellite's path for the module and language.
std::filesystem::path SatellitePath(const std::filesystem::path& module, faxloc::LANGID language)
{
    const WORD primary = faxloc::PrimaryLanguage(language);
    const wchar_t* suffix = primary == 0x19   ? L".resources.ru.xml"
                            : primary == 0x12 ? L".resources.ko.xml"
                                              : L".resources.xml";
    std::filesystem::path p = module;
    p.replace_extension();
    std::wstring path = plat::toWide(p) + suffix;
    if (path.size() >= faxloc::kMaxPathChars)
        return {};
    return plat::toPath(path);
}


// Registers the satellite's strings and the English table, once.
void LoadPhonebookResources(const std::filesystem::path& module)
{
    Resources& r = resources();
    if (r.loaded)
        return;
    r.loaded = true;
    r.module = module;
    std::filesystem::path satellite = SatellitePath(module, faxloc::LocaleMessagesLanguage());
    std::error_code ec;
    if (!satellite.empty() && std::filesystem::is_regular_file(satellite, ec) &&
        r.satellite.Load(plat::toWide(satellite))) {
        for (const auto& entry : kEnglish) {
            std::wstring text;
            if (r.satellite.GetString(entry.id, text, entry.text)) {
                r.texts.push_back(text);
                r.table.push_back({entry.id, r.texts.back().c_str()});
            }
        }
        if (!r.table.empty())
            faxloc::RegisterStringTable(r.table.data(), r.table.size());
    }
    faxloc::RegisterStringTable(kEnglish);
}

// The satellite as loaded.
const faxloc::CLocalizerHelperAbs& PhonebookSatellite()
{
    return resources().satellite;
}

// The module the texts belong to.
const std::filesystem::path& PhonebookModule()
{
    Resources& r = resources();
    if (r.module.empty())
        r.module = faxloc::ThisModule();
    return r.module;
}

// A text by id in the user's language.
std::wstring PhonebookString(const faxloc::CLocalizerHelperAbs& localizer, int id)
{
    LoadPhonebookResources(PhonebookModule());
    faxloc::CLocalizedString text(&localizer);
    text.Load(id);
    return text.Text();
}
