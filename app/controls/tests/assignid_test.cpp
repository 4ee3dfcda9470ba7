// The assign-ID dialog: its controls, the browse choice, the number field and Send.
#include "controls/CAssignID.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "FakeDialogHost.h"
#include "screenshot.h"

TEST(CAssignID, BrowseChoosesAndSendTakesTheFields)
{
    testapp::app();
    FakeDialogHost host;
    host.translations[L"Send"] = L"Senden";
    host.rightToLeft = true;
    CAssignID dlg;
    EXPECT_EQ(dlg.windowTitle(), "Select File");
    EXPECT_EQ(dlg.SendButton()->text(), "Senden");
    EXPECT_EQ(dlg.layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(dlg.PathField()->isReadOnly());
    EXPECT_EQ(dlg.BrowseButton()->text(), "...");
    EXPECT_FALSE(dlg.SendButton()->isEnabled());
    EXPECT_EQ(dlg.IdField()->text(), "0");

    std::vector<std::vector<std::wstring>> answers = {{L"/x/a.mac", L"/x/b.mac"}, {L"/x/c.mac"}, {}};
    std::size_t asked = 0;
    QString start;
    CAssignID::SetBrowseHook([&](QFileDialog& d, std::vector<std::wstring>& files) {
        start = d.directory().absolutePath();
        EXPECT_EQ(d.fileMode(), QFileDialog::ExistingFiles);
        files = answers[asked++];
        return !files.empty();
    });
    dlg.BrowseButton()->click();
    EXPECT_TRUE(dlg.SendButton()->isEnabled());
    EXPECT_EQ(dlg.PathField()->text(), "/x/b.mac"); // the last of the choice
    dlg.BrowseButton()->click();                    // a second choice replaces the first
    dlg.BrowseButton()->click();                    // a cancelled one changes nothing
    CAssignID::SetBrowseHook({});
    EXPECT_EQ(dlg.PathField()->text(), "/x/c.mac");

    // Letters are refused and five digits is the most.
    dlg.IdField()->clear();
    testapp::Type(dlg.IdField(), "1a2b345678");
    EXPECT_EQ(dlg.IdField()->text(), "12345");

    CAssignID::SetTestHook([](CAssignID& d) {
        d.SendButton()->click();
        return CAssignID::kIdOk;
    });
    ASSERT_EQ(dlg.DoModal(), CAssignID::kIdOk);
    CAssignID::SetTestHook({});
    EXPECT_EQ(dlg.GetFileCount(), 1);
    EXPECT_EQ(dlg.GetFiles(), std::vector<std::wstring>{L"/x/c.mac"});
    EXPECT_EQ(dlg.GetPath(), L"/x/c.mac");
    EXPECT_EQ(dlg.GetID(), 12345);
}

TEST(CAssignID, AnEmptyNumberIsRefusedAndCancelTakesNothing)
{
    testapp::app();
    FakeDialogHost host;
    CAssignID dlg;
    CAssignID::SetTestHook([](CAssignID& d) {
        d.SetFiles({L"/x/one.fnt"});
        d.IdField()->clear();
        d.SendButton()->click(); // refused: the dialog stays open
        EXPECT_NE(d.result(), QDialog::Accepted);
        d.SetID(7);
        d.SendButton()->click();
        return CAssignID::kIdOk;
    });
    ASSERT_EQ(dlg.DoModal(), CAssignID::kIdOk);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, L"Please enter an integer.");
    EXPECT_EQ(host.boxes[0].owner, &dlg);
    EXPECT_EQ(dlg.GetID(), 7);

    CAssignID other;
    CAssignID::SetTestHook([](CAssignID& d) {
        d.SetFiles({L"/x/two.fnt"});
        d.SetID(9);
        return CAssignID::kIdCancel;
    });
    EXPECT_EQ(other.DoModal(), CAssignID::kIdCancel);
    EXPECT_EQ(other.GetID(), 0);
    EXPECT_EQ(other.GetFileCount(), 0);
    CAssignID::SetTestHook({});

    // Without a hook the dialog runs its own loop; Send ends it.
    CAssignID live;
    QTimer::singleShot(0, &live, [&live] {
        live.SetFiles({L"/x/live.fnt"});
        live.SendButton()->click();
    });
    EXPECT_EQ(live.DoModal(), CAssignID::kIdOk);
    EXPECT_EQ(live.GetPath(), L"/x/live.fnt");
    EXPECT_EQ(live.GetID(), 0);
    testapp::Screenshot(live, "CAssignID");
}
