// The library state and the session calls: one list of sessions under one lock, numbered from 1 and
// never reused while the layer stays initialised.
#include "cral/session.h"

#include "zantor/codes.h"

#include <list>
#include <new>

const std::uint8_t CRAL_FIXED_IV[32] = {0x3c, 0x91, 0x5e, 0x07, 0xd2, 0x48, 0xaf, 0x16, 0x7b, 0xe4, 0x29,
                                        0x83, 0xc5, 0x6a, 0x0f, 0xb8, 0x54, 0x1d, 0xe9, 0x72, 0xa6, 0x3f,
                                        0x0c, 0x98, 0xd1, 0x65, 0x2b, 0xf7, 0x4e, 0x83, 0x1a, 0xc0};

namespace cral {

namespace {

constexpr std::uint32_t kMaxOpen = 100;

struct LayerState {
    bool initialised = false;
    std::uint32_t nextId = 1;
    std::uint32_t openCount = 0;
    std::list<CrALSession*>* sessions = nullptr;
    KeyStore* store = nullptr;
};

LayerState g_layer;
std::mutex g_lock;

// A new session's mapping: AES-128 CBC without padding; RSA-1024 with OAEP for the asymmetric, sign
// and verify words; SHA-1.
const CrALMapping kDefaultMapping = {
    CRAL_ENGINE_ZANTOR + CRAL_KEY_128 + CRAL_MODE_CBC + CRAL_ALG_AES + CRAL_PAD_NONE,
    CRAL_ENGINE_ZANTOR + CRAL_KEY_1024 + CRAL_ALG_RSA + CRAL_PAD_RSA_OAEP,
    CRAL_ENGINE_ZANTOR + CRAL_ALG_SHA1,
    CRAL_ENGINE_ZANTOR + CRAL_KEY_1024 + CRAL_ALG_RSA + CRAL_PAD_RSA_OAEP,
    CRAL_ENGINE_ZANTOR + CRAL_KEY_1024 + CRAL_ALG_RSA + CRAL_PAD_RSA_OAEP,
    CRAL_ENCRYPT_SYMMETRIC,
};

// Ends a session's operation and frees the session with its records.
void destroySession(CrALSession* s)
{
    release_operation(s);
    delete s->params;
    delete s->op;
    delete s;
}

// Releases every session; the caller holds the lock.
void closeAll()
{
    if (!g_layer.sessions)
        return;
    for (CrALSession* s : *g_layer.sessions)
        destroySession(s);
    g_layer.sessions->clear();
    g_layer.openCount = 0;
}

const std::uint32_t kCodes[18] = {16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240, 256, 272, 288};
const std::uint32_t kBits[18] = {40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120, 128, 160, 192, 256, 512, 1024, 2048};

} // namespace

std::uint32_t key_size_bits(std::uint32_t code)
{
    for (int i = 0; i < 18; ++i)
        if (kCodes[i] == code)
            return kBits[i];
    return 0;
}

std::uint32_t key_size_code(std::uint32_t bits)
{
    for (int i = 0; i < 18; ++i)
        if (kBits[i] == bits)
            return kCodes[i];
    return 0;
}

bool layer_initialised()
{
    return g_layer.initialised;
}

std::mutex& layer_lock()
{
    return g_lock;
}

KeyStore* layer_store()
{
    return g_layer.store;
}

CrALSession* find_session(std::uint32_t id)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_layer.sessions)
        return nullptr;
    for (CrALSession* s : *g_layer.sessions)
        if (s->id == id)
            return s;
    return nullptr;
}

void fill_params(CrALSession* s)
{
    s->params->mode = word_mode(s->mapping.symmetric);
    s->params->padding = word_padding(s->mapping.symmetric);
    s->params->iv = CRAL_FIXED_IV;
    s->params->keySizeCode = word_key_size(s->mapping.symmetric);
    s->params->rsaPadding = word_padding(s->mapping.asymmetric);
}

void release_operation(CrALSession* s)
{
    if (!s->op)
        return;
    zantor::free_ZantorContainer(s->op->container);
    s->op->container = nullptr;
    if (s->op->aux) {
        if (s->op->aux->roundKeys) {
            zantor::ZTWipe(s->op->aux->roundKeys, 272);
            zantor::ZTFree(s->op->aux->roundKeys);
        }
        delete s->op->aux;
        s->op->aux = nullptr;
    }
}

bool new_aux(CrALSession* s)
{
    if (s->op->aux) {
        if (s->op->aux->roundKeys) {
            zantor::ZTWipe(s->op->aux->roundKeys, 272);
            zantor::ZTFree(s->op->aux->roundKeys);
        }
        delete s->op->aux;
    }
    s->op->aux = new (std::nothrow) CrALAux{};
    return s->op->aux != nullptr;
}

} // namespace cral

using namespace cral;

std::uint32_t C_Initialize()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_layer.initialised)
        return CRAL_ALREADY_INITIALIZED;
    auto* sessions = new (std::nothrow) std::list<CrALSession*>();
    if (!sessions)
        return CRAL_FUNCTION_FAILED;
    KeyStore* store = keystore_create();
    if (!store) { // the layer cannot keep keys without its store
        delete sessions;
        return CRAL_FUNCTION_FAILED;
    }
    g_layer.sessions = sessions;
    g_layer.store = store;
    g_layer.nextId = 1;
    g_layer.openCount = 0;
    g_layer.initialised = true;
    return CRAL_OK;
}

std::uint32_t C_Finalize()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_layer.initialised)
        return CRAL_NOT_INITIALIZED;
    keystore_destroy(&g_layer.store);
    closeAll();
    delete g_layer.sessions;
    g_layer.sessions = nullptr;
    g_layer.initialised = false;
    return CRAL_OK;
}

std::uint32_t C_OpenSession(std::uint32_t* session)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    if (!session)
        return CRAL_INVALID_PARAMETER;
    auto* s = new (std::nothrow) CrALSession{};
    CrALCipherParams* params = s ? new (std::nothrow) CrALCipherParams{} : nullptr;
    CrALOperation* op = params ? new (std::nothrow) CrALOperation{} : nullptr;
    if (!op) {
        delete params;
        delete s;
        return CRAL_SESSION_HANDLE_INVALID;
    }
    s->params = params;
    s->op = op;
    s->providers = &kProviders;
    s->mapping = kDefaultMapping;
    s->state = ST_IDLE;
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_layer.openCount > kMaxOpen) { // a 101st session still opens
        destroySession(s);
        return CRAL_TOO_MANY_SESSIONS;
    }
    try {
        g_layer.sessions->push_back(s);
    } catch (const std::bad_alloc&) {
        destroySession(s);
        return CRAL_SESSION_HANDLE_INVALID;
    }
    s->id = g_layer.nextId++;
    ++g_layer.openCount;
    *session = s->id;
    return CRAL_OK;
}

std::uint32_t C_CloseSession(std::uint32_t session)
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    if (session == 0)
        return CRAL_OK;
    std::lock_guard<std::mutex> guard(g_lock);
    for (auto it = g_layer.sessions->begin(); it != g_layer.sessions->end(); ++it)
        if ((*it)->id == session) {
            destroySession(*it);
            g_layer.sessions->erase(it);
            --g_layer.openCount;
            return CRAL_OK;
        }
    return CRAL_SESSION_HANDLE_INVALID;
}

std::uint32_t C_CloseAllSessions()
{
    if (!layer_initialised())
        return CRAL_NOT_INITIALIZED;
    std::lock_guard<std::mutex> guard(g_lock);
    closeAll();
    return CRAL_OK;
}
