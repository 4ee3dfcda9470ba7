#include "controls/DialogSkin.h"

#include "controls/IDialogHost.h"

#include "plat/skin.h"

#include <QWidget>

// Creates the schema from the host's skin file, sets its style sheet on the dialog and drops it.
bool SkinDialog(QWidget& dialog, const std::string& schemaFile)
{
    std::optional<plat::skin::Schema> schema =
        plat::skin::createSchema(plat::skin::resolveSkinFile(DialogHost()->SkinFilePath()), schemaFile);
    if (!schema)
        return false;
    dialog.setStyleSheet(QString::fromStdString(plat::skin::styleSheet(*schema)));
    return true;
}
