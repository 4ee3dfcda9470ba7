// The About box and the brand name from the OEM description.
#include "controls/CAboutDlg.h"
#include "controls/DialogHook.h"
#include "controls/OemPropertiesName.h"

#include "screenshot.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(AboutDlgTest, ShowsIconNameAndVersionAndOkCloses)
{
    testapp::app();
    CAboutDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About QVRSkeleton1"));
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("version"))->text(),
              QStringLiteral("QVRSkeleton1, Version 1.0"));
    EXPECT_FALSE(dlg.findChild<QLabel*>(QStringLiteral("icon"))->pixmap().isNull());
    EXPECT_GT(testapp::Screenshot(dlg, "about-dialog").width(), 0);

    DialogHook<CAboutDlg>::Set([](CAboutDlg& shown) {
        shown.show();
        shown.findChild<QPushButton*>(QStringLiteral("1"))->click();
        return shown.result() == QDialog::Accepted ? 1 : 2;
    });
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_FALSE(dlg.isVisible());
    DialogHook<CAboutDlg>::Set({});
}

TEST(OemPropertiesNameTest, ReadsTheBrandNameOfTheInstalledDescription)
{
    std::wstring name = L"before";
    EXPECT_EQ(GetOemPropertiesName(name), 0);
    EXPECT_EQ(name, L"Calder");
}
