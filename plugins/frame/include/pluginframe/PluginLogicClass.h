// The base of a plug-in's logic classes: the UI manager, the table from lower-cased
// "control.event" keys to member handlers, the registration of the class's screen names, and the
// table dispatch of OnEvent.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "plat/text.h"
#include "pluginframe/PluginFrame.h"
#include "uimanager/ILogicClass.h"
#include "uimanager/IUIManager.h"

template <class Logic> class PluginLogicClass : public ILogicClass {
public:
    // A handler: the event's data and the answer to fill; one handler may stand under several keys.
    using EventHandler = void (Logic::*)(std::wstring data, std::wstring& answer);
    using EventHandlerMap = std::map<std::wstring, EventHandler>;

    // Nothing to do when the screen is shown, unless the class says otherwise.
    int OnShow(const wchar_t* data, wchar_t* result) override
    {
        (void)data;
        (void)result;
        return 1;
    }
    // Nothing to do when the screen is hidden, unless the class says otherwise.
    int OnHide(const wchar_t* data, wchar_t* result) override
    {
        (void)data;
        (void)result;
        return 1;
    }
    // The table's handler for the event, its answer copied into the buffer; 1 in every case.
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override
    {
        return PluginFrame::RunEvent(
            className_, traceIds_, szControlId, szEvent, szData, result,
            [this](const std::wstring& key, const std::wstring& data, std::wstring& answer) {
                auto it = m_eventHandlerMap.find(key);
                if (it == m_eventHandlerMap.end())
                    return false;
                (static_cast<Logic*>(this)->*(it->second))(data, answer);
                return true;
            });
    }

protected:
    // A class named for its traces; traceIds logs the ids of every event.
    explicit PluginLogicClass(std::wstring className, bool traceIds = false)
        : className_(std::move(className)), traceIds_(traceIds)
    {
    }

    // Keeps the UI manager; false when it is null (then nothing is registered).
    bool AttachManager(IUIManager* manager)
    {
        m_uiManager = manager;
        return manager != nullptr;
    }
    // Files a handler under the key, lower-cased.
    void AddEvent(const std::wstring& key, EventHandler handler)
    {
        m_eventHandlerMap[plat::toLowerAscii(key)] = handler;
    }
    // Registers each name, lower-cased, with the UI manager.
    void RegisterScreens(std::initializer_list<const wchar_t*> names)
    {
        if (m_uiManager == nullptr)
            return;
        for (const wchar_t* name : names) {
            screens_.push_back(plat::toLowerAscii(std::wstring(name)));
            m_uiManager->RegisterLogicClass(screens_.back().c_str(), this);
        }
    }
    // Empties the table and unregisters the names in registration order.
    void UnregisterScreens()
    {
        m_eventHandlerMap.clear();
        if (m_uiManager != nullptr)
            for (const std::wstring& name : screens_)
                m_uiManager->UnRegisterLogicClass(name.c_str());
        screens_.clear();
    }
    const std::wstring& ClassName() const { return className_; }

    IUIManager* m_uiManager = nullptr;
    EventHandlerMap m_eventHandlerMap;

private:
    std::wstring className_;
    bool traceIds_;
    std::vector<std::wstring> screens_;
};
