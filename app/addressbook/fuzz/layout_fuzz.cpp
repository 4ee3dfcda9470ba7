// Book documents from a device and what follows from them: the Directory text read into the
// layouts of both book kinds, a read reply parsed into the record tables under those layouts, and
// every list, popup and CSV file rendered from the tables.
#include "addressbook/AddressBookCsv.h"
#include "addressbook/AddressBookRenderer.h"
#include "addressbook/AddressBookTransfer.h"

#include "plat/text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Renders every view of the book, its popups and its CSV file.
void renderAll(AddressBookTransfer& b)
{
    AddressBookRenderer r(b);
    for (const wchar_t* view : {L"faxspeeds", L"faxgroups", L"emaillocals", L"emailgroups", L"userindividual",
                                L"userfaxgroups", L"useremailgroups", L"usergroups"}) {
        r.BuildBookXml({{L"type", view}});
        r.BuildBookXml({{L"type", view}, {L"name", L"a"}});
        r.BuildAddIndividualXml(view);
        for (int group : {-1, 0, 1, 2})
            r.BuildGroupPopupXml(view, group);
        std::string csv;
        AddressBookCsv::Export(b, view, csv);
    }
}

} // namespace

// The bytes up to the first zero byte are a Directory; the rest is a read reply for its books.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    const std::wstring text = plat::fromUtf8(input.substr(0, zero));
    const std::string rest = zero == std::string::npos ? std::string() : input.substr(zero + 1);
    const std::vector<std::uint8_t> reply(rest.begin(), rest.end());
    for (int kind : {0, 1}) {
        AddressBookTransfer b;
        b.bookKind = kind;
        b.ReadDirectory(text);
        b.LayoutFitsRecords();
        if (kind == 1) {
            b.ResetUserRecords();
            std::vector<UserBookRecord> records(b.userRecords.size());
            b.ParseUserRecords(reply, reply.size(), records);
            b.userRecords = std::move(records);
        } else {
            AddressBookTransfer::ParseLegacyRecords(reply, b.faxBook, b.faxRecords);
            AddressBookTransfer::ParseLegacyRecords(reply, b.emailBook, b.emailRecords);
        }
        b.CountMemberships();
        renderAll(b);
    }
    return 0;
}
