// A dialog host for tests: canned page-event replies, translations from a table, message boxes
// recorded and answered with OK, a chosen selected device, skin file and community.
#pragma once

#include "common/StringUtil.h"
#include "controls/IDialogHost.h"
#include "credentials/ICredentialHost.h"

#include <map>
#include <string>
#include <vector>

class FakeDialogHost : public IDialogHost, public ICredentialHost {
public:
    struct Box {
        std::wstring text;
        unsigned type;
        QWidget* owner;
    };
    // The events sent, as "control|event|data".
    std::vector<std::wstring> events;
    // Replies by "control|event"; the result is 1 when a reply is listed, else 0.
    std::map<std::wstring, std::wstring> replies;
    // Translations; a text not listed translates to itself when `translateAll` is set.
    std::map<std::wstring, std::wstring> translations;
    bool translateAll = true;
    std::vector<Box> boxes;
    bool rightToLeft = false;
    std::wstring skin = L"Skins\\QVR.cjstyles"; // the shipped skin beside the test program
    std::map<std::wstring, std::wstring> oem;
    SelectedDevice device;
    std::wstring community;

    FakeDialogHost() { SetDialogHost(this); }
    ~FakeDialogHost() override { SetDialogHost(nullptr); }

    int OnExternalEvent(const std::wstring& controlId, const std::wstring& event, const std::wstring& data,
                        std::wstring& reply) override
    {
        events.push_back(controlId + L"|" + event + L"|" + data);
        auto it = replies.find(controlId + L"|" + event);
        reply = it != replies.end() ? it->second : std::wstring();
        return it != replies.end() ? 1 : 0;
    }
    int ShowMessageBox(const std::wstring& text, unsigned type, QWidget* owner) override
    {
        boxes.push_back({text, type, owner});
        return 1;
    }
    int ShowLocalizedMessageBox(const std::wstring& text, unsigned type, QWidget* owner) override
    {
        std::wstring out;
        return GetLocalizedText(text, out) ? ShowMessageBox(out, type, owner) : 0;
    }
    int ShowMessageBoxWithTags(const std::wstring& text, const std::wstring& tags, const std::wstring& values,
                               unsigned type, QWidget* owner) override
    {
        std::wstring out;
        return GetLocalizedTextWithTags(text, tags, values, out) ? ShowMessageBox(out, type, owner) : 0;
    }
    bool GetLocalizedText(const std::wstring& text, std::wstring& out) override
    {
        auto it = translations.find(text);
        if (it != translations.end()) {
            out = it->second;
            return true;
        }
        if (!translateAll)
            return false;
        out = text;
        return true;
    }
    // Replaces each "^[tag]^" item by its "^[value]^" item, in order.
    bool GetLocalizedTextWithTags(const std::wstring& text, const std::wstring& tags,
                                  const std::wstring& values, std::wstring& out) override
    {
        if (!GetLocalizedText(text, out))
            return false;
        std::wstring names = tags, items = values;
        for (std::wstring name, value;
             StringUtil::NextTagItem(names, name) && StringUtil::NextTagItem(items, value);)
            if (std::size_t at = out.find(L"^[" + name + L"]^"); at != std::wstring::npos)
                out.replace(at, name.size() + 4, value);
        return true;
    }
    bool IsRightToLeft() override { return rightToLeft; }
    std::wstring SkinFilePath() override { return skin; }
    std::wstring OemProperty(const std::wstring& key) override
    {
        auto it = oem.find(key);
        return it != oem.end() ? it->second : std::wstring();
    }
    SelectedDevice GetSelectedDevice() override { return device; }
    std::wstring SnmpCommunityName() override { return community; }
    ICredentialHost* CredentialHost() override { return this; }
    int InitializeScreen(const std::wstring& screenId) override
    {
        screens.push_back(screenId);
        return 1;
    }
    std::vector<std::wstring> screens;

    // The credential store's questions: the scan account goes through OnExternalEvent.
    bool IsConfigReady() override { return ready; }
    std::wstring SelectedDeviceIp() override
    {
        return device.valid && !device.isUsb ? device.ip : std::wstring();
    }
    int SendScanEvent(const std::wstring& event, const std::wstring& data, std::wstring& reply) override
    {
        return OnExternalEvent(L"pcscansettings.actcred", event, data, reply);
    }
    std::wstring ComputerName() override { return computer; }
    bool ready = true;
    std::wstring computer = L"WORKSTATION";
};
