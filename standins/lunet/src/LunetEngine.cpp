// The library's entry points over its table of engine contexts.
#include "LunetContext.h"

#include "plat/text.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Contexts {
    std::mutex lock;
    std::map<std::int32_t, std::shared_ptr<LunetContext>> byHandle;
    std::int32_t next = 1;
};

Contexts& contexts()
{
    static Contexts c;
    return c;
}

// The context a handle names; null for none.
std::shared_ptr<LunetContext> find(const std::int32_t* engine)
{
    if (!engine)
        return nullptr;
    Contexts& c = contexts();
    std::lock_guard l(c.lock);
    auto it = c.byHandle.find(*engine);
    return it == c.byHandle.end() ? nullptr : it->second;
}

// A wide path as the file system's.
fs::path widePath(const wchar_t* text)
{
    return text ? fs::path(plat::toUtf8(text)) : fs::path();
}

} // namespace

// A context over the language data found from the folder.
std::int32_t KeshenLunetEngine_InitializationW(std::int32_t* engine, const wchar_t* dataFolder)
{
    if (!engine)
        return kLunetBadArgument;
    *engine = 0;
    const fs::path data = LunetContext::findLanguageData(widePath(dataFolder));
    if (data.empty())
        return kLunetNoLanguageData;
    Contexts& c = contexts();
    std::lock_guard l(c.lock);
    const std::int32_t handle = c.next++;
    c.byHandle[handle] = std::make_shared<LunetContext>(data);
    *engine = handle;
    return kLunetOk;
}

// No Word writer is installed here, unless a test setting says otherwise.
std::int32_t KeshenLunetEengine_CheckWordIsInstalled()
{
    return LunetTestSetting::current().wordResult;
}

std::int32_t KeshenLunetEngine_SetEngineLanguageW(std::int32_t* engine, std::int32_t language)
{
    const auto ctx = find(engine);
    return ctx ? ctx->setLanguage(language) : kLunetBadContext;
}

std::int32_t KeshenLunetEngine_GetImageProcessOption(std::int32_t* engine, LunetImageOptions* options)
{
    const auto ctx = find(engine);
    if (!ctx)
        return kLunetBadContext;
    if (!options)
        return kLunetBadArgument;
    *options = ctx->imageOptions();
    return kLunetOk;
}

std::int32_t KeshenLunetEngine_SetImageProcessOption(std::int32_t* engine, LunetImageOptions options)
{
    const auto ctx = find(engine);
    if (!ctx)
        return kLunetBadContext;
    ctx->setImageOptions(options);
    return kLunetOk;
}

// The job, on the calling thread.
std::int32_t KeshenLunetEngine_ProcessFilesW(std::int32_t* engine, const wchar_t* const* files,
                                             std::uint32_t count, const LunetProcessOptions* options,
                                             const wchar_t* output, const LunetOutputFormat* format)
{
    const auto ctx = find(engine);
    if (!ctx)
        return kLunetBadContext;
    if (!files || !options || !format || !output)
        return kLunetBadArgument;
    std::vector<fs::path> pages;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!files[i])
            return kLunetBadArgument;
        pages.push_back(widePath(files[i]));
    }
    const LunetOutputFormat copied = *format;
    return ctx->process(pages, widePath(output), copied);
}

std::int32_t KeshenLunetEngine_GetProgressPercent(std::int32_t* engine, std::int16_t* percent)
{
    const auto ctx = find(engine);
    if (!ctx)
        return kLunetBadContext;
    if (!percent)
        return kLunetBadArgument;
    *percent = ctx->progress();
    return kLunetOk;
}

std::int32_t KeshenLunetEngine_CancelProgress(std::int32_t* engine)
{
    const auto ctx = find(engine);
    if (!ctx)
        return kLunetBadContext;
    ctx->cancel();
    return kLunetOk;
}

// Forgets the context; a job still running keeps it until it returns.
std::int32_t KeshenLunetEngine_Close(std::int32_t* engine)
{
    if (!engine)
        return kLunetBadArgument;
    Contexts& c = contexts();
    std::lock_guard l(c.lock);
    if (c.byHandle.erase(*engine) == 0)
        return kLunetBadContext;
    *engine = 0;
    return kLunetOk;
}
