// The logic of the file-browser popup "qvrfilebrowser": the dialog request turned into the page
// document that commonfilebrowser.xslt renders, and the system file dialog for its browse button.
#pragma once

#include <string>

#include "pluginframe/PluginLogicClass.h"

class FileBrowserDialogLogic : public PluginLogicClass<FileBrowserDialogLogic> {
public:
    // The page document a request gives, and the name its file takes.
    struct Page {
        std::wstring dialogName;
        std::wstring text;
    };

    FileBrowserDialogLogic();

    // Reads the request from the buffer and writes the page document's path over it.
    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;

    // The page document of a request: its fields over the defaults, the values escaped. A dialog
    // name that is not a plain file name is refused for the default one.
    static Page BuildPage(const std::wstring& request);

private:
    // Asks for the system file dialog; answers the chosen path, or nothing.
    void OnBrowse(std::wstring data, std::wstring& answer);
};
