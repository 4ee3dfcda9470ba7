// Dialogs and menus in the user's language.
#include "faxcommon/LocalizeDialog.h"

#include <QAction>
#include <QDialog>
#include <QFontDatabase>
#include <QMetaProperty>
#include <QVariant>

#include <map>
#include <mutex>

namespace faxloc {
namespace {

constexpr int kMaxControlText = 260;

// The control id of a widget or action: its object name in decimal, 0 for any other name.
int controlId(const QObject* o)
{
    bool ok = false;
    const int id = o->objectName().toInt(&ok);
    return ok ? id : 0;
}

// The property that holds a control's text: "text" (labels, buttons, edits) or "title" (group boxes).
const char* textProperty(const QWidget* w)
{
    for (const char* name : {"text", "title"}) {
        const int index = w->metaObject()->indexOfProperty(name);
        if (index >= 0 && w->metaObject()->property(index).typeId() == QMetaType::QString)
            return name;
    }
    return nullptr;
}

void localizeChildren(QWidget* parent, QWidget* dialog, int dialogId, const CLocalizerHelperAbs& localizer,
                      const QFont& font)
{
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || qobject_cast<QDialog*>(w))
            continue;
        w->setFont(font);
        const int id = controlId(w);
        if (const char* property = textProperty(w); property && id != 0) {
            const QString current = w->property(property).toString().left(kMaxControlText);
            std::wstring text;
            if (!current.isEmpty() && localizer.GetDialogString(dialogId, id, text, current.toStdWString()) &&
                !text.empty())
                w->setProperty(property, QString::fromStdWString(text));
        }
        localizeChildren(w, dialog, dialogId, localizer, font);
    }
}

struct MenuResources {
    std::mutex lock;
    std::map<int, MenuFactory> makers;
};
MenuResources& menuResources()
{
    static MenuResources resources;
    return resources;
}

} // namespace

void LocalizeDialog(QWidget* dialog, int dialogId, const CLocalizerHelperAbs& localizer)
{
    if (!dialog || !localizer.IsLoaded())
        return;
    std::wstring caption;
    if (localizer.GetDialogString(dialogId, 0, caption, {}))
        dialog->setWindowTitle(QString::fromStdWString(caption));
    localizeChildren(dialog, dialog, dialogId, localizer,
                     QFontDatabase::systemFont(QFontDatabase::GeneralFont));
}

void RegisterMenuResource(int menuId, MenuFactory make)
{
    MenuResources& r = menuResources();
    std::lock_guard<std::mutex> l(r.lock);
    r.makers[menuId] = std::move(make);
}

bool CLocalizedMenu::LocalizeMenu(int menuId)
{
    MenuFactory make;
    {
        MenuResources& r = menuResources();
        std::lock_guard<std::mutex> l(r.lock);
        if (auto it = r.makers.find(menuId); it != r.makers.end())
            make = it->second;
    }
    return LocalizeMenu(menuId, make ? make() : nullptr);
}

bool CLocalizedMenu::LocalizeMenu(int menuId, QMenu* menu)
{
    menu_.reset(menu);
    if (!menu_)
        return false;
    if (localizer_ && localizer_->IsLoaded())
        localizeItems(menu_.get(), std::to_wstring(menuId));
    return true;
}

void CLocalizedMenu::localizeItems(QMenu* menu, std::wstring path)
{
    for (QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        std::wstring text;
        if (QMenu* popup = item->menu()) {
            // The popup's English text names it; a "." in that text splits the path there. The
            // items after the popup go on under this menu's own path.
            const std::wstring popupPath = path + L"." + item->text().left(255).toStdWString();
            if (localizer_->GetMenuString(popupPath, 0, text))
                item->setText(QString::fromStdWString(text));
            localizeItems(popup, popupPath);
            continue;
        }
        if (localizer_->GetMenuString(path, controlId(item), text))
            item->setText(QString::fromStdWString(text));
    }
}

} // namespace faxloc
