// Both CSV readers over any text: the user-based import and the legacy phone-book reader.
#include "BookFixture.h"
#include "UIManager.h"
#include "addressbook/AddressBookCsv.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Reads the bytes with both readers into small books; the model is "M".
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool selected = [] {
        DeviceData d;
        d.uniqueid = 1;
        d.modelname = L"M";
        UIManager::Instance()->SetSelectedDevice(d);
        return true;
    }();
    (void)selected;
    std::string text(reinterpret_cast<const char*>(data), size);
    AddressBookTransfer user = abtest::userBook();
    user.uiManager = UIManager::Instance();
    std::wstring report;
    AddressBookCsv::ImportText(user, text, report);
    AddressBookTransfer legacy = abtest::legacyBook();
    AddressBookCsv::ReadLegacyText(legacy, text);
    legacy.CountMemberships();
    return 0;
}
