// A plug-in for the popups' browser tests standing in for the alert settings: it answers the
// e-mail content the preview asks for, and opens the preview popup as the content dialog does.
#include <string>
#include <vector>

#include "pluginframe/LogicClassList.h"
#include "pluginframe/PluginLogicClass.h"

namespace {

class AlertContentLogic : public PluginLogicClass<AlertContentLogic> {
public:
    AlertContentLogic() : PluginLogicClass(L"AlertContentLogic") {}

    int initLogicClass(IUIManager* manager) override
    {
        if (!AttachManager(manager))
            return 1;
        AddEvent(L"alertsettings.editemailcontent.getcontent", &AlertContentLogic::Content);
        AddEvent(L"alertsettings.preview.show", &AlertContentLogic::Preview);
        RegisterScreens({L"alertsettings"});
        return 1;
    }
    int unInitLogicClass() override
    {
        UnregisterScreens();
        return 1;
    }

private:
    // The part's text: markup characters and line breaks that the page must show as they are.
    void Content(std::wstring part, std::wstring& answer)
    {
        if (part == L"title")
            answer = L"Printer <alert> & more";
        else if (part == L"introduction")
            answer = L"First line\nSecond <b>line</b>";
        else if (part == L"conclusion")
            answer = L"Regards, the printer";
    }
    // The preview popup, modal.
    void Preview(std::wstring, std::wstring& answer)
    {
        std::vector<wchar_t> result(1024, 0);
        m_uiManager->showModalDlg(L"DHTML_DLG", L"<dlgdata><screenid>AlertEmailPreview</screenid></dlgdata>",
                                  result.data());
        answer = L"closed";
    }
};

LogicClassList g_classes;

} // namespace

// Creates the class.
QVR_PLUGIN_EXPORT int InitLib(IUIManager* manager)
{
    g_classes.Create<AlertContentLogic>(manager);
    return 0;
}

// Destroys it.
QVR_PLUGIN_EXPORT int UnInitLib()
{
    g_classes.DestroyAll();
    return 0;
}
