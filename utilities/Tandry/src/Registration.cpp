#include "Registration.h"

#include "SpoolerEventReciever.h"
#include "plat/path.h"
#include "platbus/activation.h"

namespace {

constexpr const wchar_t* kProgId = L"CTandry.CTandry_CALDER";
constexpr const wchar_t* kDescription = L"CTandry_CALDER Class";

} // namespace

// The registrar script's keys with their replacements.
plat::com::KeyTable TandryKeys(const std::filesystem::path& program)
{
    return plat::com::localServerClassKeys(
        {plat::com::formatGuid(CLSID_CTandry), kProgId, L"1", kDescription, plat::toWide(program)});
}

// The keys, then the file.
HRESULT RegisterTandry(bool perUser, const std::filesystem::path& program)
{
    return plat::bus::registerLocalServer(TandryKeys(program), CLSID_CTandry, {program.string(), "-Embedding"},
                                          perUser);
}

// The keys and the file.
HRESULT UnregisterTandry(bool perUser, const std::filesystem::path& program)
{
    return plat::bus::unregisterLocalServer(TandryKeys(program), CLSID_CTandry, perUser);
}
