// The logic classes a plug-in's InitLib creates, in creation order, and their end in UnInitLib.
#pragma once

#include <memory>
#include <vector>

#include "pluginframe/PluginFrame.h"
#include "uimanager/ILogicClass.h"

class LogicClassList {
public:
    // Creates a class, keeps it and initialises it with the UI manager.
    template <class Logic> Logic* Create(IUIManager* manager)
    {
        auto logic = std::make_unique<Logic>();
        Logic* raw = logic.get();
        classes_.push_back(std::move(logic));
        PluginFrame::Guarded(L"InitLib", [&] { raw->initLogicClass(manager); });
        return raw;
    }
    // Uninitialises and destroys every class, in creation order.
    void DestroyAll()
    {
        for (auto& logic : classes_) {
            PluginFrame::Guarded(L"UnInitLib", [&] { logic->unInitLogicClass(); });
            logic.reset();
        }
        classes_.clear();
    }
    bool Empty() const { return classes_.empty(); }

private:
    std::vector<std::unique_ptr<ILogicClass>> classes_;
};
