// Book documents from a device: the Directory text read into the layouts of both book kinds.
#include "addressbook/AddressBookTransfer.h"

#include "plat/text.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Reads the bytes as a Directory for the legacy and the user-based book.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::wstring text = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    for (int kind : {0, 1}) {
        AddressBookTransfer b;
        b.bookKind = kind;
        b.ReadDirectory(text);
        b.LayoutFitsRecords();
    }
    return 0;
}
