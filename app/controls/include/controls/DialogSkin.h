// Skins a dialog when it initialises: the schema of the configured skin file with the schema file
// "QVR_popupwindow.ini" becomes the dialog's style sheet. Without a schema the dialog stays as it is.
#pragma once

#include <string>

class QWidget;

// Applies the schema to the dialog; true when there was one.
bool SkinDialog(QWidget& dialog, const std::string& schemaFile = "QVR_popupwindow.ini");
// The same with the schema of the given skin file, for a program without a dialog host.
bool SkinDialog(QWidget& dialog, const std::wstring& skinFile,
                const std::string& schemaFile = "QVR_popupwindow.ini");
