// Feeds outside bytes to the layer's key imports: a device's 240-byte public-key blob into
// C_UnwrapKey and, when it imports, C_DeriveKeyEx with an own pair; or the bytes of a key file into
// C_LoadKeys. The first byte picks which.
#include "cral/cral.h"
#include "qvrtest/fuzzhome.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::uint32_t g_session = 0;
std::uint32_t g_pair = 0;
std::string g_file;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::filesystem::path& home = qvrtest::fuzzHome("faxcrypto_keys_fuzz", {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"});
    g_file = (home / "keys.bin").string();
    C_Initialize();
    C_OpenSession(&g_session);
    C_ChangeCryptoMapping(g_session, CRAL_USE_ASYMMETRIC, CRAL_ALG_EC, 0, 0, CRAL_KEY_160, CRAL_ENGINE_ZANTOR);
    C_GenerateKeyPair(g_session, &g_pair);
    C_ChangeEncryptType(g_session, CRAL_ENCRYPT_ASYMMETRIC);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool keyFile = data[0] & 1;
    ++data;
    --size;
    if (!keyFile) {
        std::uint8_t blob[CRAL_EC_BLOB_SIZE] = {};
        std::memcpy(blob, data, size < sizeof(blob) ? size : sizeof(blob));
        std::uint32_t peer = 0, derived = 0;
        if (C_UnwrapKey(g_session, 0, blob, CRAL_EC_BLOB_SIZE, &peer) == CRAL_OK) {
            if (C_DeriveKeyEx(g_session, g_pair, peer, CRAL_KEY_256, &derived) == CRAL_OK)
                C_DeleteKey(g_session, derived);
            C_DeleteKey(g_session, peer);
        }
        return 0;
    }
    {
        std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    C_LoadKeys(g_session, g_file.c_str());
    return 0;
}
