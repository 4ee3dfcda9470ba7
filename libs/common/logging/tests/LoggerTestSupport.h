// Test fixture: a shared configuration naming a logger settings file, and a recording logger server.
#pragma once

#include "Config/IConfigMgr.h"
#include "ConfigStore.h"
#include "Logger/IQVRLogger_CALDER.h"
#include "common/SingletonLogger.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace loggertest {

namespace fs = std::filesystem;

struct Call {
    std::wstring component;
    int level;
    std::wstring text;
    std::thread::id thread;
    HRESULT answer;
};

// What the recording server saw and how it answers.
struct Recorder {
    std::mutex lock;
    std::vector<Call> calls;
    std::wstring initPath;
    bool wrongThreadOncePerThread = false;
    std::thread::id creator;
};
inline Recorder g_recorder;

class RecordingLogger : public plat::com::ComObject<IQVRLogger_CALDER> {
public:
    HRESULT Init(const BSTR& configFile, LONG, int) override
    {
        std::lock_guard<std::mutex> l(g_recorder.lock);
        g_recorder.initPath = configFile.str();
        g_recorder.creator = std::this_thread::get_id();
        return S_OK;
    }
    HRESULT Log(const BSTR& comp, LogLevel level, const BSTR& text) override
    {
        std::lock_guard<std::mutex> l(g_recorder.lock);
        HRESULT answer = S_OK;
        auto me = std::this_thread::get_id();
        thread_local bool failedOnce = false;
        if (g_recorder.wrongThreadOncePerThread && me != g_recorder.creator && !failedOnce) {
            failedOnce = true;
            answer = RPC_E_WRONG_THREAD;
        }
        g_recorder.calls.push_back({comp.str(), static_cast<int>(level), text.str(), me, answer});
        return answer;
    }
    HRESULT GetTypeInfoCount(UINT* c) override
    {
        *c = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, plat::com::Variant*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
};

inline void writeFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

inline fs::path home()
{
    return qvrtest::currentHome().root();
}

// Writes the program folder's default shared configuration with the given logsettings element.
inline void useLogSettings(const std::string& logsettings)
{
    fs::path program = home() / "program";
    writeFile(program / "Config.xml",
              "<QVRConfig><section id=\"Logger\">" + logsettings + "</section></QVRConfig>");
    ConfigStore::SetProgramFolder(program);
    IConfigMgr::IUnInitConfigMgr();
    fs::remove(ConfigStore::SharedFile());
}

inline std::string logsettings(const std::string& dolog, const fs::path& file,
                               const std::string& multithreading = "0")
{
    return "<logsettings><dolog>" + dolog + "</dolog><multithreading>" + multithreading +
           "</multithreading><settingfile>" + file.string() + "</settingfile></logsettings>";
}

class LoggerFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        SingletonLogger::DestroyInstance();
        plat::com::unregisterClass(CLSID_QVRLogger_CALDER);
        IConfigMgr::IUnInitConfigMgr();
        ConfigStore::SetProgramFolder({});
        std::lock_guard<std::mutex> l(g_recorder.lock);
        g_recorder.calls.clear();
        g_recorder.wrongThreadOncePerThread = false;
    }
    // Registers the recording server in place of the real one and switches logging on.
    void useRecorder(const std::string& multithreading = "0")
    {
        plat::com::registerClass(CLSID_QVRLogger_CALDER, &plat::com::createObject<RecordingLogger>);
        fs::path settings = home() / "settings" / "logger.xml";
        writeFile(settings, "<logger/>");
        useLogSettings(logsettings("1", settings, multithreading));
        ASSERT_TRUE(SingletonLogger::Instance()->Initialize());
    }
    std::vector<Call> calls()
    {
        std::lock_guard<std::mutex> l(g_recorder.lock);
        return g_recorder.calls;
    }
};

} // namespace loggertest
