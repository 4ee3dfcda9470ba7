// The UI manager of the alert settings tests: the shell's configuration with the real template,
// message boxes and dialogs recorded and answered, page-script calls recorded, the devices and
// the loading dialog; and a logger that keeps every line.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "IConfig.h"
#include "common/DeviceData.h"
#include "common/ILogger.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "pluginframe/PluginFrame.h"
#include "qvrtest/fakeuimanager.h"
#include "uimanager/ILogicClass.h"

namespace alerttest {

// The shell's configuration file: entries by section and key, as the store gives them.
class ShellConfig : public IConfig {
public:
    ShellConfig()
    {
        std::ifstream in(QVR_SHELL_CONFIG, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        auto parsed = plat::xml::parseMemory(s.str());
        for (xmlNode* section : plat::xml::selectAll(parsed.doc.get(), "/QVRConfig/section")) {
            std::string id;
            plat::xml::attribute(section, "id", id);
            for (xmlNode* entry : plat::xml::childElements(section))
                entries[plat::fromUtf8(id) + L"." + plat::fromUtf8(plat::xml::nameOf(entry))] =
                    plat::fromUtf8(plat::xml::serializeNode(entry));
        }
    }
    long GetConfigDataEx(BYTE, std::wstring section, std::wstring key, std::wstring& value) override
    {
        auto it = entries.find(section + L"." + key);
        if (it == entries.end())
            return 1;
        value = it->second;
        return 0;
    }
    long GetConfigData(std::wstring section, std::wstring key, std::wstring& value) override
    {
        return GetConfigDataEx(0, section, key, value);
    }
    long GetUserConfigData(std::wstring section, std::wstring key, std::wstring& value) override
    {
        return GetConfigDataEx(1, section, key, value);
    }
    long SetConfigDataEx(BYTE, std::wstring, std::wstring, std::wstring&) override { return 1; }
    long SetConfigData(std::wstring, std::wstring, std::wstring&) override { return 1; }
    long SetUserConfigData(std::wstring, std::wstring, std::wstring&) override { return 1; }
    HRESULT GetRequirement(const wchar_t*, ReqrMnts**) override { return E_FAIL; }

    std::map<std::wstring, std::wstring> entries;
};

class TestUI : public qvrtest::FakeUIManager {
public:
    struct Box {
        std::wstring text;
        unsigned type;
    };
    ShellConfig config;
    std::vector<Box> boxes;
    int boxAnswer = 6;
    std::map<std::wstring, std::wstring> dialogAnswers; // by dialog id
    std::map<std::wstring, int> dialogResults;          // by dialog id, 1 when missing
    std::vector<std::pair<std::wstring, std::wstring>> dialogs;
    std::vector<std::pair<std::wstring, std::wstring>> scripts; // method, first argument
    std::wstring csvRows;
    DeviceData selected;
    bool hasSelection = false;
    std::vector<DeviceData> devices;
    std::vector<std::wstring> loading;
    std::mutex lock;

    IConfig* GetConfig() override { return &config; }
    int ShowMessageBox(const std::wstring& text, unsigned type, void*) override
    {
        std::lock_guard<std::mutex> l(lock);
        boxes.push_back({text, type});
        return boxAnswer;
    }
    int ShowScreenMessageBox(const wchar_t* text, const wchar_t*, unsigned type) override
    {
        return ShowMessageBox(text, type, nullptr);
    }
    int ShowMessageBoxLocalised(const wchar_t* text, unsigned type, void*) override
    {
        return ShowMessageBox(text, type, nullptr);
    }
    int ShowMessageBoxLocalisedWithTags(const wchar_t* text, const wchar_t*, const wchar_t* values,
                                        unsigned type, void*) override
    {
        return ShowMessageBox(std::wstring(text) + L"|" + values, type, nullptr);
    }
    int showModalDlg(const wchar_t* id, const wchar_t* data, wchar_t* result) override
    {
        dialogs.emplace_back(id, data);
        const std::wstring answer = dialogAnswers[id];
        std::wcsncpy(result, answer.c_str(), 259);
        auto it = dialogResults.find(id);
        return it == dialogResults.end() ? 1 : it->second;
    }
    BOOL callJavaScript(const wchar_t* method, DISPPARAMS* params, VARIANT* result, const wchar_t*) override
    {
        std::wstring arg;
        if (params != nullptr && params->cArgs > 0 && params->rgvarg[0].vt == VT_BSTR)
            arg = params->rgvarg[0].bstrVal.str();
        scripts.emplace_back(method, arg);
        if (result != nullptr && std::wstring(method) == L"getCSVData") {
            result->vt = VT_BSTR;
            result->bstrVal = ::SysAllocString(csvRows.c_str());
        }
        return TRUE;
    }
    int GetSelectedDevice(DeviceData* out) override
    {
        if (!hasSelection) {
            out->uniqueid = 0;
            return 0;
        }
        *out = selected;
        return 1;
    }
    int GetAllDevices(std::list<DeviceData*>& out) override
    {
        out.clear();
        for (DeviceData& d : devices)
            out.push_back(&d);
        return static_cast<int>(out.size());
    }
    int ShowLoadingDialog(int, const wchar_t* id) override
    {
        std::lock_guard<std::mutex> l(lock);
        loading.push_back(L"show " + std::wstring(id));
        return 1;
    }
    int CloseLoadingDialog(const wchar_t* id) override
    {
        std::lock_guard<std::mutex> l(lock);
        loading.push_back(L"close " + std::wstring(id));
        return 1;
    }
    // The texts of the boxes shown.
    std::vector<std::wstring> texts()
    {
        std::lock_guard<std::mutex> l(lock);
        std::vector<std::wstring> out;
        for (const Box& b : boxes)
            out.push_back(b.text);
        return out;
    }
};

// Every line written, from any thread.
class KeepingLogger : public ILogger {
public:
    bool Write(const LogComponent*, int, const std::wstring& text) override { return keep(text); }
    bool Log(const LogComponent*, int, const std::wstring& message) override { return keep(message); }
    bool FunctionEntry(const LogComponent*, const std::wstring& name) override { return keep(name); }
    bool FunctionExit(const LogComponent*, const std::wstring& name) override { return keep(name); }
    bool FunctionLog(const LogComponent*, const std::wstring& name, const std::wstring& message) override
    {
        return keep(name + L": " + message);
    }
    // Every line so far.
    std::vector<std::wstring> Lines()
    {
        std::lock_guard<std::mutex> l(lock_);
        return lines_;
    }

private:
    bool keep(const std::wstring& line)
    {
        std::lock_guard<std::mutex> l(lock_);
        lines_.push_back(line);
        return true;
    }
    std::mutex lock_;
    std::vector<std::wstring> lines_;
};

// A file's bytes, empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One page event of the logic class and its answer.
inline std::wstring pageEvent(ILogicClass& logic, const wchar_t* control, const wchar_t* name,
                              const std::wstring& data = L"")
{
    std::vector<wchar_t> answer(PluginFrame::kAnswerChars, 0);
    logic.OnEvent(control, name, data.c_str(), answer.data());
    return answer.data();
}

// A network device of the list.
inline DeviceData networkDevice(const std::wstring& ip, const std::wstring& model, int id = 1)
{
    DeviceData d;
    d.ipaddress = ip;
    d.modelname = model;
    d.fullmodelname = model;
    d.uniqueid = id;
    return d;
}

} // namespace alerttest
