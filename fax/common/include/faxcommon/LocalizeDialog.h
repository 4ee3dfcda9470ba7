// Dialogs and menus in the user's language: a dialog's title and its controls' texts (object names
// are the control ids), a menu's popups and commands (an action's object name is its command id, a
// popup's English title is its id in the language file).
#pragma once

#include "faxcommon/Localizer.h"

#include <QMenu>
#include <QWidget>

#include <functional>
#include <memory>

namespace faxloc {

// Sets the dialog's title from its `caption` when there is one (even an empty one), gives its
// controls the desktop's general font, and gives each control that has an id and a text the
// language file's text for it when that is not empty. Nothing happens unless the dialog exists and
// the localiser is loaded. The walk goes through the dialog's containers (group boxes, frames), which
// hold their controls where the dialog template had them side by side, but not into a dialog
// embedded in it, whose controls are its own.
void LocalizeDialog(QWidget* dialog, int dialogId, const CLocalizerHelperAbs& localizer = ModuleLocalizer());

// A module's menu resources: each made in English by the function registered for its id.
using MenuFactory = std::function<QMenu*()>;
void RegisterMenuResource(int menuId, MenuFactory make);

class CLocalizedMenu {
public:
    // Reads the given localiser (the module's by default); its own stays unloaded.
    explicit CLocalizedMenu(const CLocalizerHelperAbs* localizer = &ModuleLocalizer()) : localizer_(localizer)
    {
    }
    ~CLocalizedMenu() = default;
    CLocalizedMenu(const CLocalizedMenu&) = delete;
    CLocalizedMenu& operator=(const CLocalizedMenu&) = delete;

    // Makes the menu of that resource (false when the module has none) and, when the localiser is
    // loaded, puts its texts into the user's language; the menu belongs to this object.
    bool LocalizeMenu(int menuId);
    // The same for a menu made by the caller, which this object then owns.
    bool LocalizeMenu(int menuId, QMenu* menu);
    QMenu* Menu() const { return menu_.get(); }

private:
    void localizeItems(QMenu* menu, std::wstring path);

    std::unique_ptr<QMenu> menu_;
    const CLocalizerHelperAbs* localizer_;
};

} // namespace faxloc
