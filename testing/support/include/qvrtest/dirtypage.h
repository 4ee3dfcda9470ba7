// A main page view for the UI manager's tests whose "IsDirtyUI" answers the value it holds.
#pragma once

#include <string>

#include "uimanager/HtmlView.h"

namespace qvrtest {

struct DirtyPage : IHtmlView {
    VARIANT answer;
    ScriptCall CallScript(const std::wstring& method, DISPPARAMS*, VARIANT* result) override
    {
        if (method != L"IsDirtyUI")
            return ScriptCall::UnknownMethod;
        *result = answer;
        return ScriptCall::Done;
    }
    void Navigate(const std::wstring&) override {}
    void GetClientSize(int& w, int& h) override { w = h = 0; }
    void Repaint() override {}
};

} // namespace qvrtest
