#include "controls/DialogSkin.h"

#include "controls/IDialogHost.h"

#include "plat/skin.h"

#include <QWidget>

// The schema of the host's skin file.
bool SkinDialog(QWidget& dialog, const std::string& schemaFile)
{
    return SkinDialog(dialog, DialogHost()->SkinFilePath(), schemaFile);
}

// Creates the schema from the skin file, sets its style sheet on the dialog and drops it.
bool SkinDialog(QWidget& dialog, const std::wstring& skinFile, const std::string& schemaFile)
{
    std::optional<plat::skin::Schema> schema =
        plat::skin::createSchema(plat::skin::resolveSkinFile(skinFile), schemaFile);
    if (!schema)
        return false;
    dialog.setStyleSheet(QString::fromStdString(plat::skin::styleSheet(*schema)));
    return true;
}
