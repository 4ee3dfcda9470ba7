// A plug-in library for the UI manager's tests, written against the interfaces alone. Its classes
// answer every call with their tag and what they were given; UnInitLib appends the tag to the file
// named by QVR_TEST_PLUGIN_LOG.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <thread>

#include "uimanager/ILogicClass.h"
#include "uimanager/IUIManager.h"

namespace {

// Appends a line to the file named by QVR_TEST_PLUGIN_LOG.
void note(const char* line)
{
    if (const char* log = std::getenv("QVR_TEST_PLUGIN_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fputs(line, f);
            std::fputs("\n", f);
            std::fclose(f);
        }
    }
}

const std::wstring kTag = L"" QVR_TEST_PLUGIN_TAG;

// Writes the text into a buffer of at least 260 characters.
void answer(wchar_t* out, const std::wstring& text)
{
    std::wstring t = text.substr(0, 259);
    std::wmemcpy(out, t.c_str(), t.size() + 1);
}

// One class serving the names it registers.
class TestLogic : public ILogicClass {
public:
    int initialize(const wchar_t* szScreenId, wchar_t* page) override
    {
        answer(page, kTag + L":" + szScreenId);
        return 1;
    }
    int initLogicClass(IUIManager* manager) override
    {
        manager_ = manager;
        for (const wchar_t* name : kNames)
            manager_->RegisterLogicClass(name, this);
        return 1;
    }
    int unInitLogicClass() override
    {
        for (const wchar_t* name : kNames)
            manager_->UnRegisterLogicClass(name);
        manager_ = nullptr;
        return 1;
    }
    int OnShow(const wchar_t* data, wchar_t* result) override
    {
        answer(result, kTag + L"|show|" + data);
        return 1;
    }
    int OnHide(const wchar_t* data, wchar_t* result) override
    {
        answer(result, kTag + L"|hide|" + data);
        return 1;
    }
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override
    {
        // "manager" answers the interface pointer that InitLib was given.
        if (std::wstring(szEvent) == L"manager") {
            answer(result, std::to_wstring(reinterpret_cast<std::uintptr_t>(initManager)));
            return 1;
        }
        // The prefetch reset takes a while, so an early unload would pull the code from under it.
        if (std::wstring(szEvent) == L"ResetPrefetch") {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            note(QVR_TEST_PLUGIN_TAG "-prefetch");
        }
        answer(result, kTag + L"|" + szControlId + L"|" + szEvent + L"|" + szData);
        return 1;
    }

    static inline IUIManager* initManager = nullptr;

private:
    static constexpr const wchar_t* kNames[] = {L"PCScanSettings", L"pcscansettings.basic.formatoption",
                                                L"shared",         L"builtin",
                                                L"Dotted.Screen",  L"" QVR_TEST_PLUGIN_TAG "only"};
    IUIManager* manager_ = nullptr;
};

TestLogic* g_logic = nullptr;

} // namespace

#ifndef QVR_TEST_PLUGIN_NO_INITLIB
// Creates the class and registers its names.
extern "C" __attribute__((visibility("default"))) int InitLib(IUIManager* manager)
{
    TestLogic::initManager = manager;
    g_logic = new TestLogic();
    g_logic->initLogicClass(manager);
    return 0;
}
#endif

// Unregisters and destroys the class; notes the tag in the log file.
extern "C" __attribute__((visibility("default"))) int UnInitLib()
{
    if (g_logic != nullptr) {
        g_logic->unInitLogicClass();
        delete g_logic;
        g_logic = nullptr;
    }
    note(QVR_TEST_PLUGIN_TAG);
    return 0;
}
