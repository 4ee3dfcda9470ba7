// The toner identifiers and the order link of any status-monitor document, with the levels of a
// status word.
#include "ordersupply/TonerLevels.h"

#include "plat/xml.h"

#include <string_view>

// One document.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    plat::xml::ParseResult parsed =
        plat::xml::parseMemory(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed.doc)
        return 0;
    OrderSupply::ColourIds ids;
    OrderSupply::TonerIdsOf(parsed.doc.get(), ids);
    if (ids.size() > 4)
        __builtin_trap();
    const BYTE status[8] = {1, 2, 3, 4, 5, 6, 7, 255};
    OrderSupply::ColourLevels levels;
    OrderSupply::FillLevels(status, ids, levels);
    if (levels.size() != ids.size())
        __builtin_trap();
    const std::wstring link = OrderSupply::OrderUrlOf(parsed.doc.get());
    if (!link.empty() && !OrderSupply::IsWebLink(link))
        __builtin_trap();
    return 0;
}
