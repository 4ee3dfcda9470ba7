// Fuzzes the track list as the registry gives it back: subkeys of any values, of any types and
// sizes, loaded, updated (with a recording package answering the device queries), traced and saved.
#include "CFaxRelayModule.h"
#include "RecordingPackage.h"

#include <plat/registry.h>

#include "qvrtest/fakeclock.h"
#include "qvrtest/fuzzhome.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

std::filesystem::path g_home;

const wchar_t* const kNames[] = {L"JobID",     L"Status",       L"MFP",
                                 L"Community", L"TimeDownload", L"TimeNextQuery"};
const DWORD kTypes[] = {REG_DWORD, REG_SZ, REG_BINARY, REG_QWORD};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_home =
        qvrtest::fuzzHome("faxrelay_tracklist_fuzz", {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                                      "QVR_MACHINE_CONFIG_DIR", "QVR_MACHINE_DATA_DIR"});
    plat::setClock(std::make_shared<qvrtest::FakeClock>());
    static faxrelaytest::Registration registration;
    plat::RegKey key;
    key.create(HKEY_LOCAL_MACHINE, faxrelay::kSettingsKey);
    key.setDword(L"TraceTrackList", 1);
    return 0;
}

// Input: values of up to 8 subkeys, each [subkey, name, type, length, bytes...].
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    faxrelaytest::resetScript(g_home / "FaxData");
    std::vector<plat::RegSubKeyData> subKeys(1 + (size ? data[0] % 8 : 0));
    for (std::size_t i = 0; i < subKeys.size(); ++i)
        subKeys[i].name = (i < 10 ? L"0" : L"") + std::to_wstring(i);
    std::size_t at = 1;
    while (at + 4 <= size) {
        plat::RegSubKeyData& sub = subKeys[data[at] % subKeys.size()];
        const wchar_t* name = kNames[data[at + 1] % 6];
        const DWORD type = kTypes[data[at + 2] % 4];
        const std::size_t length = std::min<std::size_t>(data[at + 3], size - at - 4);
        sub.values.push_back({name, type, std::vector<BYTE>(data + at + 4, data + at + 4 + length)});
        at += 4 + length;
    }
    plat::regReplaceKey(HKEY_LOCAL_MACHINE, faxrelay::kTrackListKey, {}, subKeys);
    faxrelaytest::script().fastJournal[L""] = {S_OK, {{0, 0x117}}};
    faxrelay::CFaxRelayModule module;
    module.LoadTrackList();
    module.UpdateTrackList();
    module.SaveTrackList();
    for (const faxrelay::TrackEntry& e : module.TrackListCopy())
        if (e.MFP.size() > 259 || e.Community.size() > 259)
            __builtin_trap();
    return 0;
}
