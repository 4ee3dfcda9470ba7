// A UI manager for the address-book tests: OEM properties set by the test, message boxes, popups
// and the loading dialog answered and recorded.
#pragma once

#include "UIManager.h"
#include "common/DeviceData.h"

#include <algorithm>
#include <cwchar>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace abtest {

class TestUi : public UIManager {
public:
    struct Box {
        std::wstring text;
        unsigned type = 0;
        std::wstring tags;
    };

    TestUi() { g_loginMgr.store(static_cast<ILoginMgr*>(this)); }
    ~TestUi() override
    {
        ILoginMgr* self = this;
        g_loginMgr.compare_exchange_strong(self, nullptr);
        ClearSelectedDevice();
    }

    // Selects a device of the model, over the network at `ip` or over USB with the test ids.
    void Select(const std::wstring& model, const std::wstring& ip, bool usb = false)
    {
        DeviceData d;
        d.uniqueid = 1;
        d.modelname = model;
        d.ipaddress = ip;
        d.isusb = usb ? 1 : 0;
        d.vendorid = 0x1A2B;
        d.productid = 0x3C4D;
        d.deviceid = L"MFG:QVR;MDL:" + model + L";";
        SetSelectedDevice(d);
    }

    long GetOemProperty(const std::wstring& key, std::wstring& value) override
    {
        auto it = properties.find(key);
        value = it == properties.end() ? L"" : it->second;
        return it == properties.end() ? -1 : 0;
    }
    long GetManufacturerProperty(const std::wstring& key, std::wstring& value, bool) override
    {
        return GetOemProperty(key, value);
    }
    int ShowMessageBox(const std::wstring& text, unsigned type, void*) override
    {
        return answer({text, type, L""});
    }
    int ShowMessageBoxLocalised(const wchar_t* text, unsigned type, void*) override
    {
        return answer({text, type, L""});
    }
    int ShowMessageBoxLocalisedWithTags(const wchar_t* text, const wchar_t*, const wchar_t* values,
                                        unsigned type, void*) override
    {
        return answer({text, type, values});
    }
    int showModalDlg(const wchar_t* id, const wchar_t* data, wchar_t* result) override
    {
        dialogs.push_back(std::wstring(id) + L"|" + data);
        std::wstring reply = dialogAnswer ? dialogAnswer(data) : L"";
        if (result) {
            // Fills the whole buffer the interface promises, as the real popup may.
            std::size_t n = std::min(reply.size(), IUIManager::kDialogResultChars - 1);
            std::wmemcpy(result, reply.c_str(), n);
            result[n] = L'\0';
        }
        return 1;
    }
    int ShowLoadingDialog(int kind, const wchar_t* id) override
    {
        loading.push_back(std::to_wstring(kind) + L"|" + id);
        return 1;
    }
    int CloseLoadingDialog(const wchar_t*) override { return 1; }

    std::map<std::wstring, std::wstring> properties;
    std::vector<Box> boxes;
    std::vector<std::wstring> dialogs;
    std::vector<std::wstring> loading;
    int boxAnswer = 6;
    std::function<std::wstring(const std::wstring&)> dialogAnswer;

private:
    int answer(Box b)
    {
        boxes.push_back(std::move(b));
        return boxAnswer;
    }
};

} // namespace abtest
