// Dialogs and menus in the user's language: a dialog's title and controls, and a menu's popups and
// commands under their dotted paths.
#include "faxcommon/LocalizeDialog.h"
#include "plat/path.h"

#include <qvrtest/qtapp.h>

#include <plat/folders.h>

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace faxloc;

// A localiser with the file's text loaded.
struct Loaded {
    explicit Loaded(const std::string& xml)
    {
        const fs::path file = plat::tempDir() / "FaxDialogs.de.xml";
        std::ofstream(file, std::ios::binary) << xml;
        loaded = loc.Load(plat::toWide(file));
    }
    ModuleLocalizerType loc;
    bool loaded = false;
};

template <class W> W* control(QWidget* parent, int id, const QString& text)
{
    auto* w = new W(text, parent);
    w->setObjectName(QString::number(id));
    return w;
}

TEST(FaxLocalizeDialog, TitleAndControlsOfTheDialogItself)
{
    qvrtest::qtApp();
    QDialog dialog;
    dialog.setWindowTitle("Fax Options");
    auto* number = control<QLabel>(&dialog, 1001, "Number:");
    auto* keep = control<QPushButton>(&dialog, 1002, "Add");
    auto* box = control<QGroupBox>(&dialog, 1003, "Recipients");
    auto* inBox = control<QPushButton>(box, 1004, "Remove");
    auto* empty = control<QLabel>(&dialog, 1005, "");
    auto* noId = control<QLabel>(&dialog, 0, "Static");
    auto* embedded = new QDialog(&dialog, Qt::Widget);
    auto* embeddedControl = control<QLabel>(embedded, 1001, "Name");
    const QFont before = number->font();

    // Nothing loaded: no text and no font changes.
    ModuleLocalizerType none;
    LocalizeDialog(&dialog, 130, none);
    EXPECT_EQ(dialog.windowTitle(), "Fax Options");
    EXPECT_EQ(number->text(), "Number:");
    EXPECT_EQ(number->font(), before);

    Loaded l("<resources><dlg id=\"130\"><caption></caption>"
             "<string id=\"1001\">Nummer:</string><string id=\"1002\"></string>"
             "<string id=\"1003\">Empfänger</string><string id=\"1004\">Entfernen</string>"
             "<string id=\"1005\">Leer</string><string id=\"0\">Statisch</string></dlg></resources>");
    ASSERT_TRUE(l.loaded);
    LocalizeDialog(&dialog, 130, l.loc);
    struct Case {
        const char* what;
        QString now;
        QString expected;
    } cases[] = {
        {"an empty caption is a title", dialog.windowTitle(), ""},
        {"a control", number->text(), "Nummer:"},
        {"an empty text keeps the control's", keep->text(), "Add"},
        {"a group box's title", box->title(), "Empfänger"},
        {"a control inside the group box", inBox->text(), "Entfernen"},
        {"a control without a text", empty->text(), ""},
        {"a control without an id", noId->text(), "Static"},
        {"an embedded dialog's control", embeddedControl->text(), "Name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.now, c.expected) << c.what;

    // A dialog without its element keeps its title.
    QDialog other;
    other.setWindowTitle("Journal");
    LocalizeDialog(&other, 999, l.loc);
    EXPECT_EQ(other.windowTitle(), "Journal");
    LocalizeDialog(nullptr, 130, l.loc); // no dialog: nothing
}

QAction* command(QMenu* menu, int id, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::number(id));
    return a;
}

TEST(FaxLocalizeDialog, MenusUnderTheirDottedPaths)
{
    qvrtest::qtApp();
    // The journal's menu: a popup "Filter", a popup whose text holds a dot, a popup the file does not
    // know, and a command of the menu itself after them.
    auto* menu = new QMenu;
    QMenu* filter = menu->addMenu("Filter");
    QAction* all = command(filter, 40003, "All");
    QAction* sent = command(filter, 40005, "Sent");
    filter->addSeparator();
    QMenu* dotted = menu->addMenu("View.Mode");
    QAction* details = command(dotted, 40020, "Details");
    QMenu* unknown = menu->addMenu("Extra");
    QAction* extra = command(unknown, 40030, "More");
    QAction* close = command(menu, 40010, "Close");

    Loaded l(
        "<resources><menu id=\"108\">"
        "<menu id=\"Filter\">Filtern<string id=\"40003\">Alle</string></menu>"
        "<menu id=\"View\"><menu id=\"Mode\">Ansicht<string id=\"40020\">Einzelheiten</string></menu></menu>"
        "<string id=\"40030\">Mehr</string><string id=\"40010\">Schließen</string>"
        "</menu></resources>");
    ASSERT_TRUE(l.loaded);
    CLocalizedMenu localized(&l.loc);
    ASSERT_TRUE(localized.LocalizeMenu(108, menu));
    struct Case {
        const char* what;
        QString now;
        QString expected;
    } cases[] = {
        {"a popup", filter->menuAction()->text(), "Filtern"},
        {"a popup's command", all->text(), "Alle"},
        {"a command without a string keeps its text", sent->text(), "Sent"},
        {"a popup split at its dot", dotted->menuAction()->text(), "Ansicht"},
        {"its command", details->text(), "Einzelheiten"},
        {"a popup without its element keeps its caption", unknown->menuAction()->text(), "Extra"},
        {"its command is not the menu's", extra->text(), "More"},
        {"the menu's command after the popups", close->text(), "Schließen"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.now, c.expected) << c.what;

    // Menus by their resource id; none for an id the module has not.
    RegisterMenuResource(200, [] {
        auto* m = new QMenu;
        command(m, 1, "One");
        return m;
    });
    CLocalizedMenu byId(&l.loc);
    EXPECT_TRUE(byId.LocalizeMenu(200));
    ASSERT_NE(byId.Menu(), nullptr);
    EXPECT_EQ(byId.Menu()->actions().front()->text(), "One");
    EXPECT_FALSE(byId.LocalizeMenu(201));
}

} // namespace
