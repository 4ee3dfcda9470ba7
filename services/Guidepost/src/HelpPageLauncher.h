// Chooses a model's help page from the help indexes and shows it: pages open in the browser
// through a redirect page written into the suite's data folder ("Help/redirect.html"), so that a
// page address with a bookmark reaches the browser whole; a PDF user guide opens in the desktop's
// PDF reader.
#pragma once

#include "CHelpFileFinder.h"

#include <filesystem>
#include <string>
#include <vector>

class HelpPageLauncher {
public:
    // The suite's Help.xml ("UIScripts/Help/Help.xml" in the data folder) and the redirect page.
    static std::filesystem::path HelpIndexFile();
    static std::filesystem::path RedirectFile();
    // The redirect page's bytes for a target path: a comment line, then a script sending the browser
    // to the target's file address (path and bookmark percent-encoded).
    static std::string RedirectText(const std::wstring& target);
    // Whether the desktop has an application for PDF documents.
    static bool PdfReaderPresent();

    // LaunchHelp's flow: the first existing page of the topic, the PDF guide, the default pages of
    // the error type, then the guide's entry page.
    HRESULT CurrentFlow(const std::wstring& model, const std::wstring& topic, int errorType);
    // LaunchHelp's flow for older installations: the status panel's index, then the entry page.
    HRESULT LegacyFlow(const std::wstring& model, const std::wstring& topic);
    // Execute's page: the topic's first page in Help.xml; the default page (E_FAIL) without one.
    HRESULT PageOfTopic(const std::wstring& topic, const std::wstring& defaultPage, std::wstring& page);
    // Writes the redirect page for folder + page and opens it; E_FAIL for an empty page, a page not
    // written or a browser that did not start.
    HRESULT OpenPage(const std::wstring& folder, const std::wstring& page);

private:
    // The PDF user guide in the desktop's reader; GUIDEPOST_E_NOPDFREADER without one.
    HRESULT OpenPdf(const std::wstring& folder, const std::wstring& file);
    // Opens the first of the pages whose file exists; false when none opened.
    bool OpenFirstExisting(const std::wstring& folder, const std::vector<std::wstring>& pages);

    CHelpFileFinder finder_;
};
