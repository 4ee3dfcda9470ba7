// A plug-in for the frame's tests: one logic class with two screens whose handlers answer what
// they were given, share a handler between two keys, throw, and answer at the buffer's edge.
#include <stdexcept>
#include <string>

#include "pluginframe/LogicClassList.h"
#include "pluginframe/PluginLogicClass.h"
#include "pluginframe/PluginModule.h"

namespace {

class FrameTestLogic : public PluginLogicClass<FrameTestLogic> {
public:
    FrameTestLogic() : PluginLogicClass(L"FrameTestLogic", true) {}

    // The page is the data's folder and "page.htm"; data "long" makes a path of 260 characters.
    int initialize(const wchar_t* szScreenId, wchar_t* page) override
    {
        std::wstring path =
            std::wstring(szScreenId) == L"long" ? L"/" + std::wstring(259, L'p') : L"/pages/page.htm";
        return PluginFrame::CopyPagePath(page, path) ? 1 : 0;
    }
    int initLogicClass(IUIManager* manager) override
    {
        if (!AttachManager(manager))
            return 1;
        AddEvent(L"frametest.save.onclick", &FrameTestLogic::Save);
        AddEvent(L"frametest.deleteall.onclick", &FrameTestLogic::Clear);
        AddEvent(L"frametest.second.clearlog.onclick", &FrameTestLogic::Clear);
        AddEvent(L"frametest.\u00e9vent.onclick", &FrameTestLogic::Accent);
        AddEvent(L"frametest.throw.onclick", &FrameTestLogic::Throw);
        AddEvent(L"frametest.size.get", &FrameTestLogic::Size);
        RegisterScreens({L"FrameTest", L"FrameTest.Second"});
        return 1;
    }
    int unInitLogicClass() override
    {
        UnregisterScreens();
        return 1;
    }

private:
    void Save(std::wstring data, std::wstring& answer) { answer = L"saved:" + data; }
    void Clear(std::wstring, std::wstring& answer) { answer = L"cleared"; }
    void Accent(std::wstring, std::wstring& answer) { answer = L"accent"; }
    void Throw(std::wstring, std::wstring& answer)
    {
        answer = L"partial";
        throw std::runtime_error("handler failed");
    }
    // An answer of as many characters as the data says.
    void Size(std::wstring data, std::wstring& answer) { answer.assign(std::stoul(data), L'x'); }
};

LogicClassList g_classes;

} // namespace

// Takes the logger and creates the class.
QVR_PLUGIN_EXPORT int InitLib(IUIManager* manager)
{
    PluginModule::SetComponent(L"qvr.frame.test");
    PluginModule::SetLogger(manager != nullptr ? manager->GetLogger() : nullptr);
    g_classes.Create<FrameTestLogic>(manager);
    return 0;
}

// Destroys the class and drops the logger.
QVR_PLUGIN_EXPORT int UnInitLib()
{
    g_classes.DestroyAll();
    PluginModule::SetLogger(nullptr);
    return 0;
}
