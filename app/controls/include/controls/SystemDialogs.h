// The system dialogs the application opens by name: file open or save, folder choice and colour.
// Each is a Qt dialog that a test hook can answer in place of the user.
#pragma once

#include <QColorDialog>
#include <QFileDialog>

#include <functional>
#include <string>

class SystemDialogs {
public:
    // What the file dialog is opened with.
    struct FileRequest {
        std::wstring title;
        std::wstring defaultExt;
        std::wstring fileName;
        std::wstring filter; // "desc|pattern|desc|pattern|"
        bool saveAs = false;
    };

    // A file dialog: true and the path on OK.
    static bool ChooseFile(QWidget* owner, const FileRequest& request, std::wstring& path);
    // A folder dialog with the title as its caption: true and the folder when one was chosen.
    static bool ChooseFolder(QWidget* owner, const std::wstring& title, std::wstring& folder);
    // A colour dialog starting at 0xRRGGBB: the colour held at its end, the start after Cancel.
    static int ChooseColor(QWidget* owner, int rgb);

    // A filter "desc|pattern|..." as Qt name filters "desc (pattern)"; patterns split by ";" become
    // blank-separated.
    static QStringList NameFilters(const std::wstring& filter);

    // Test hooks: the file and folder hooks fill the path and answer true for OK; the colour hook
    // may change the dialog's colour and answers true for OK. Empty functions remove them.
    using FileHook = std::function<bool(QFileDialog&, std::wstring& path)>;
    using ColorHook = std::function<bool(QColorDialog&)>;
    static void SetFileTestHook(FileHook hook);
    static void SetColorTestHook(ColorHook hook);
};
