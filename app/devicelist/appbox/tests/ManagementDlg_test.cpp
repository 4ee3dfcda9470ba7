// The management dialog: filling, the buttons, drag and drop, Add, Delete and Apply.
#include "appbox/CManagementDlg.h"
#include "appbox/writeBMP.h"

#include "common/FileUtil.h"
#include "controls/DialogHook.h"
#include "controls/ProgramInfo.h"
#include "controls/SystemDialogs.h"
#include "plat/text.h"
#include "qvrtest/home.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>

#include "FakeDialogHost.h"
#include "screenshot.h"

namespace fs = std::filesystem;
using Rows = std::vector<std::string>;

namespace {

// The data folder's images folder of built-ins or of user programs.
fs::path images(bool builtin)
{
    fs::path base(plat::toUtf8(FileUtil::GetAllUsersFolder()));
    return builtin ? base / "UIScripts" / "images" : base / "CommonApps" / "images";
}

// A 24 x 24 picture file of one colour.
void picture(const fs::path& file, QColor colour)
{
    fs::create_directories(file.parent_path());
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixelColor(0, 0, Qt::white);
    ASSERT_TRUE(writeBMP(image, file));
}

// A record with its picture written unless `image` is false.
std::shared_ptr<FunctionInfo> entry(const std::wstring& name, bool builtin, bool inBox, int position,
                                    bool image = true)
{
    auto info = std::make_shared<FunctionInfo>();
    info->name = info->displayName = name;
    info->icon = name + L".bmp";
    info->isQvrCommonApp = builtin;
    info->isUserAddedApp = !builtin;
    info->isDirectLaunch = !builtin;
    info->isUnremovableApp = name == L"Order Supplies";
    info->inAppBox = inBox;
    info->inAppList = !inBox;
    info->position = position;
    if (image)
        picture(images(builtin) / plat::toUtf8(info->icon), QColor::fromHsv(position * 50 % 360, 200, 200));
    return info;
}

// The texts of a list's rows.
Rows rows(const QListWidget* view)
{
    Rows out;
    for (int i = 0; i < view->count(); ++i)
        out.push_back(view->item(i)->text().toStdString());
    return out;
}

// The panel: records the events it is sent.
class Panel : public QWidget {
public:
    std::vector<int> events;
    bool event(QEvent* e) override
    {
        if (e->type() == CManagementDlg::kAppBoxAppliedEvent || e->type() == QEvent::Resize)
            events.push_back(e->type());
        return QWidget::event(e);
    }
};

// The tests' own mouse, so no device of the application's outlives it.
const QPointingDevice& testMouse()
{
    static QPointingDevice device(QStringLiteral("appbox test mouse"), 1, QInputDevice::DeviceType::Mouse,
                                  QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position,
                                  1, 3);
    return device;
}

// Sends a mouse event to the viewport at its local point.
void mouse(QWidget* viewport, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(local), QPointF(viewport->mapToGlobal(local)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier,
                  &testMouse());
    QCoreApplication::sendEvent(viewport, &e);
}

// Drags row `from` of one list onto row `to` of another (-1: below its last row).
void drag(QListWidget* source, int from, QListWidget* target, int to)
{
    QWidget* sv = source->viewport();
    const QPoint start = source->visualItemRect(source->item(from)).center();
    QPoint end = to >= 0 ? target->visualItemRect(target->item(to)).center()
                         : QPoint(10, target->viewport()->height() - 3);
    // Points over the target go through the source, which holds the mouse.
    const QPoint through = sv->mapFromGlobal(target->viewport()->mapToGlobal(end));
    mouse(sv, QEvent::MouseButtonPress, start, Qt::LeftButton);
    mouse(sv, QEvent::MouseMove, start + QPoint(0, 12), Qt::LeftButton);
    mouse(sv, QEvent::MouseMove, through, Qt::LeftButton);
    mouse(sv, QEvent::MouseButtonRelease, through, Qt::NoButton);
}

// Selects the row of the list as a click does.
void click(QListWidget* view, int row)
{
    view->setCurrentRow(row);
    view->item(row)->setSelected(true);
}

class ManagementDlgTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        DialogHook<CManagementDlg>::Set({});
        DialogHook<CAddApps>::Set({});
        SystemDialogs::SetFileTestHook({});
    }
    // The name map and the box map of the records; the dialog opened with them runs `steps`.
    int run(const std::vector<std::shared_ptr<FunctionInfo>>& records,
            std::function<void(CManagementDlg&)> steps)
    {
        FunctionMap names;
        CManagementDlg::BoxMap box;
        for (const auto& r : records) {
            names[r->displayName] = r;
            if (r->inAppBox)
                box[r->position - 1] = r;
        }
        dialog.SetFunctionMap(names);
        dialog.SetBoxMap(box);
        dialog.SetParentView(&panel);
        DialogHook<CManagementDlg>::Set([steps](CManagementDlg& d) {
            d.show();
            steps(d);
            d.hide();
            return d.result() == QDialog::Accepted ? 1 : 2;
        });
        return dialog.DoModal();
    }
    QApplication& app = testapp::app();
    FakeDialogHost host;
    Panel panel;
    CManagementDlg dialog;
};

// The box of four built-ins, one unremovable, and a list of a built-in and a user program.
std::vector<std::shared_ptr<FunctionInfo>> arrangement()
{
    return {entry(L"Scan", true, true, 1),    entry(L"Order Supplies", true, true, 2),
            entry(L"Copy", true, true, 3),    entry(L"Fax", true, true, 4),
            entry(L"Manual", true, false, 2), entry(L"Editor", false, false, 1)};
}

} // namespace

TEST_F(ManagementDlgTest, ButtonsFollowTheSelection)
{
    run({entry(L"Scan", true, true, 1), entry(L"Order Supplies", true, true, 2)}, [](CManagementDlg& d) {
        EXPECT_EQ(rows(d.BoxView()), (Rows{"Scan", "Order Supplies"}));
        EXPECT_EQ(d.ListView()->count(), 0);
        for (QPushButton* b : {d.DeleteButton(), d.ToBoxButton(), d.UpButton(), d.DownButton(),
                               d.ToListButton(), d.ApplyButton()})
            EXPECT_FALSE(b->isEnabled());
        click(d.BoxView(), 0);
        EXPECT_FALSE(d.UpButton()->isEnabled());
        EXPECT_TRUE(d.DownButton()->isEnabled());
        EXPECT_TRUE(d.ToListButton()->isEnabled());
        click(d.BoxView(), 1);
        EXPECT_TRUE(d.UpButton()->isEnabled());
        EXPECT_FALSE(d.DownButton()->isEnabled());
        // The unremovable entry can move within the box only.
        EXPECT_FALSE(d.ToListButton()->isEnabled());
        d.OnMoveToList();
        EXPECT_EQ(d.ListView()->count(), 0);
        d.UpButton()->click();
        EXPECT_EQ(rows(d.BoxView()), (Rows{"Order Supplies", "Scan"}));
        EXPECT_EQ(d.BoxView()->currentRow(), 0);
        EXPECT_FALSE(d.UpButton()->isEnabled());
        d.CancelButton()->click();
    });
}

TEST_F(ManagementDlgTest, MovesAndApply)
{
    auto records = arrangement();
    int result = run(records, [](CManagementDlg& d) {
        EXPECT_EQ(rows(d.ListView()), (Rows{"Editor", "Manual"}));
        // To the box at its mark.
        click(d.BoxView(), 2);
        click(d.ListView(), 1);
        d.ToBoxButton()->click();
        EXPECT_EQ(rows(d.BoxView()), (Rows{"Scan", "Order Supplies", "Manual", "Copy", "Fax"}));
        EXPECT_EQ(d.BoxView()->currentRow(), 2);
        EXPECT_TRUE(d.ApplyButton()->isEnabled());
        // To the list at its end without a mark.
        d.ListView()->clearSelection();
        d.ListView()->setCurrentRow(-1);
        click(d.BoxView(), 4);
        d.ToListButton()->click();
        EXPECT_EQ(rows(d.ListView()), (Rows{"Editor", "Fax"}));
        click(d.BoxView(), 0);
        d.DownButton()->click();
        EXPECT_EQ(rows(d.BoxView()), (Rows{"Order Supplies", "Scan", "Manual", "Copy"}));
        testapp::Screenshot(d, "appbox-management");
        d.ApplyButton()->click();
        EXPECT_FALSE(d.ApplyButton()->isEnabled());
        EXPECT_EQ(d.GetBoxCount(), 4);
        EXPECT_EQ(d.GetListCount(), 2);
        d.CancelButton()->click();
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(panel.events, (std::vector<int>{CManagementDlg::kAppBoxAppliedEvent, QEvent::Resize}));
    // Applied changes stay after Cancel.
    EXPECT_EQ(records[3]->inAppList, true);
    EXPECT_EQ(records[3]->position, 2);
    EXPECT_EQ(records[4]->inAppBox, true);
    EXPECT_EQ(records[4]->position, 3);
    EXPECT_EQ(records[1]->position, 1);
}

TEST_F(ManagementDlgTest, DragAndDrop)
{
    auto records = arrangement();
    run(records, [](CManagementDlg& d) {
        // A list row onto the third box row becomes the third.
        drag(d.ListView(), 1, d.BoxView(), 2);
        EXPECT_EQ(rows(d.BoxView()), (Rows{"Scan", "Order Supplies", "Manual", "Copy", "Fax"}));
        EXPECT_EQ(rows(d.ListView()), (Rows{"Editor"}));
        EXPECT_TRUE(d.ApplyButton()->isEnabled());
        // Within a list two rows change places.
        drag(d.BoxView(), 0, d.BoxView(), 3);
        EXPECT_EQ(rows(d.BoxView()), (Rows{"Copy", "Order Supplies", "Manual", "Scan", "Fax"}));
        // The unremovable entry stays, with the message.
        drag(d.BoxView(), 1, d.ListView(), 0);
        EXPECT_EQ(rows(d.BoxView()).size(), 5u);
        // Below the last row the entry keeps its index, or is appended.
        drag(d.BoxView(), 4, d.ListView(), -1);
        EXPECT_EQ(rows(d.ListView()), (Rows{"Editor", "Fax"}));
        drag(d.BoxView(), 0, d.ListView(), -1);
        EXPECT_EQ(rows(d.ListView()), (Rows{"Copy", "Editor", "Fax"}));
        d.OkButton()->click();
    });
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, L"Order Supplies Application cannot be removed from the Application Box");
    EXPECT_EQ(host.boxes[0].type, IDialogHost::kIconInformation);
    EXPECT_TRUE(records[2]->inAppList);
    EXPECT_EQ(records[2]->position, 1);
}

TEST_F(ManagementDlgTest, DeleteOnlyUserProgramsAndTheirPictureAtApply)
{
    auto records = arrangement();
    const fs::path bitmap = images(false) / "Editor.bmp";
    run(records, [](CManagementDlg& d) {
        click(d.ListView(), 1);
        d.DeleteButton()->click();
        EXPECT_EQ(rows(d.ListView()), (Rows{"Editor", "Manual"}));
        EXPECT_EQ(d.ListView()->currentRow(), 0);
        EXPECT_TRUE(d.ApplyButton()->isEnabled());
        d.DeleteButton()->click();
        EXPECT_EQ(rows(d.ListView()), (Rows{"Manual"}));
        d.CancelButton()->click();
    });
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, L"Only externally added applications can be deleted!");
    EXPECT_EQ(host.boxes[0].type, IDialogHost::kIconExclamation);
    EXPECT_TRUE(fs::exists(bitmap));
    run(records, [](CManagementDlg& d) {
        click(d.ListView(), 0);
        d.DeleteButton()->click();
        d.ApplyButton()->click();
        EXPECT_EQ(d.GetFunctionMap().count(L"Editor"), 0u);
        d.CancelButton()->click();
    });
    EXPECT_FALSE(fs::exists(bitmap));
}

TEST_F(ManagementDlgTest, IconsOutsideTheImagesFolderAreNeitherShownNorDeleted)
{
    const fs::path victim = images(false).parent_path() / "victim.bmp";
    picture(victim, Qt::red);
    auto outside = entry(L"Outside", false, false, 1, false);
    outside->icon = L"../victim.bmp";
    auto missing = entry(L"Missing", false, true, 2, false);
    run({entry(L"Scan", true, true, 1), missing, outside}, [](CManagementDlg& d) {
        EXPECT_EQ(rows(d.BoxView()), (Rows{"Scan"}));
        EXPECT_EQ(d.ListView()->count(), 0);
        d.OkButton()->click();
    });
    // Shown in neither list, it keeps its place.
    EXPECT_TRUE(missing->inAppBox);
    EXPECT_EQ(missing->position, 2);
    EXPECT_TRUE(fs::exists(victim));
}

TEST_F(ManagementDlgTest, ColumnNarrowsForTheScrollBar)
{
    for (int count : {6, 7}) {
        SCOPED_TRACE(count);
        std::vector<std::shared_ptr<FunctionInfo>> records;
        for (int i = 1; i <= count; ++i)
            records.push_back(entry(L"Tool " + std::to_wstring(i), false, false, i));
        run(records, [count](CManagementDlg& d) {
            EXPECT_EQ(d.RowsPerPage(d.ListView()), 6);
            EXPECT_EQ(d.ColumnWidth(d.ListView()),
                      count > 6 ? CManagementDlg::kNarrowColumn : CManagementDlg::kWideColumn);
            EXPECT_EQ(d.ColumnWidth(d.BoxView()), CManagementDlg::kWideColumn);
            d.CancelButton()->click();
        });
    }
}

TEST_F(ManagementDlgTest, AddBringsAProgramIntoTheList)
{
    LastFunctionId = 20;
    const fs::path tool = qvrtest::currentHome().root() / "tool";
    std::ofstream(tool) << "#!/bin/sh\n";
    fs::permissions(tool, fs::perms::owner_all);
    run({entry(L"Scan", true, true, 1)}, [&](CManagementDlg& d) {
        DialogHook<CAddApps>::Set([](CAddApps& add) { return 2; });
        d.AddButton()->click();
        EXPECT_TRUE(d.ApplyButton()->isEnabled());
        EXPECT_EQ(d.ListView()->count(), 0);
        DialogHook<CAddApps>::Set([&](CAddApps& add) {
            SystemDialogs::SetFileTestHook([&](QFileDialog&, std::wstring& path) {
                path = plat::fromUtf8(tool.string());
                return true;
            });
            add.OnBrowse();
            add.NameEdit()->setText("My Tool");
            add.OnOK();
            return add.result() == QDialog::Accepted ? 1 : 2;
        });
        d.AddButton()->click();
        EXPECT_EQ(rows(d.ListView()), (Rows{"My Tool"}));
        EXPECT_EQ(d.ListView()->currentRow(), 0);
        d.OkButton()->click();
    });
    std::shared_ptr<FunctionInfo> added = dialog.GetFunctionMap().at(L"My Tool");
    EXPECT_EQ(added->id, L"21");
    EXPECT_EQ(added->icon, L"My Tool21.bmp");
    EXPECT_EQ(added->applicationPath, plat::fromUtf8(tool.string()));
    EXPECT_TRUE(added->isUserAddedApp && added->isDirectLaunch && added->inAppList);
    EXPECT_EQ(added->position, 1);
    EXPECT_TRUE(fs::exists(images(false) / "My Tool21.bmp"));
}

TEST_F(ManagementDlgTest, RightToLeftMirrorsTheHalvesAndArrows)
{
    host.rightToLeft = true;
    run({entry(L"Scan", true, true, 1)}, [](CManagementDlg& d) {
        EXPECT_EQ(d.ListView()->geometry(), QRect(766 - 24 - 337, 92, 337, 150));
        EXPECT_EQ(d.BoxView()->geometry(), QRect(766 - 399 - 337, 92, 337, 150));
        // The arrow to the box points left.
        EXPECT_EQ(d.ToBoxButton()->icon().pixmap(QSize(22, 16)).toImage(), QPixmap(":/BITMAP/407").toImage());
        d.CancelButton()->click();
    });
}
