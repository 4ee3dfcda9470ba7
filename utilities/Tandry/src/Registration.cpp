#include "Registration.h"

#include "SpoolerEventReciever.h"
#include "platbus/activation.h"
#include "platbus/bus.h"

namespace {

constexpr const wchar_t* kProgId = L"CTandry.CTandry_CALDER";
constexpr const wchar_t* kVersioned = L"CTandry.CTandry_CALDER.1";
constexpr const wchar_t* kDescription = L"CTandry_CALDER Class";

} // namespace

// The registrar script's keys with their replacements.
plat::com::KeyTable TandryKeys(const std::filesystem::path& program)
{
    using plat::com::KeyRemoval;
    using plat::com::RegistryKeySpec;
    const std::wstring clsid = plat::com::formatGuid(CLSID_CTandry);
    RegistryKeySpec versioned{kVersioned, KeyRemoval::normal, kDescription, {}, {}};
    versioned.subKeys.push_back({L"CLSID", KeyRemoval::normal, clsid, {}, {}});
    RegistryKeySpec plain{kProgId, KeyRemoval::normal, kDescription, {}, {}};
    plain.subKeys.push_back({L"CLSID", KeyRemoval::normal, clsid, {}, {}});
    plain.subKeys.push_back({L"CurVer", KeyRemoval::normal, std::wstring(kVersioned), {}, {}});
    RegistryKeySpec cls{clsid, KeyRemoval::forceRemove, kDescription, {}, {}};
    cls.subKeys.push_back({L"ProgID", KeyRemoval::normal, std::wstring(kVersioned), {}, {}});
    cls.subKeys.push_back({L"VersionIndependentProgID", KeyRemoval::normal, std::wstring(kProgId), {}, {}});
    cls.subKeys.push_back({L"LocalServer32", KeyRemoval::normal, program.wstring(), {}, {}});
    RegistryKeySpec root{L"CLSID", KeyRemoval::noRemove, std::nullopt, {}, {cls}};
    return {versioned, plain, root};
}

// The keys, then the file.
HRESULT RegisterTandry(bool perUser, const std::filesystem::path& program)
{
    const HRESULT hr = plat::com::applyKeyTable(TandryKeys(program), perUser);
    if (FAILED(hr))
        return hr;
    return plat::bus::writeActivationFile(plat::bus::sessionServiceDir(perUser),
                                          plat::bus::serviceName(CLSID_CTandry), {program.string(), "-Embedding"})
               ? S_OK
               : E_FAIL;
}

// The keys and the file.
HRESULT UnregisterTandry(bool perUser, const std::filesystem::path& program)
{
    const HRESULT hr = plat::com::removeKeyTable(TandryKeys(program), perUser);
    const bool removed =
        plat::bus::removeActivationFile(plat::bus::sessionServiceDir(perUser), plat::bus::serviceName(CLSID_CTandry));
    if (FAILED(hr))
        return hr;
    return removed ? S_OK : E_FAIL;
}
