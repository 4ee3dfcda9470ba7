// The loading dialog: the animation, a close that comes before the dialog shows, keys and clicks
// that do not end it, a refused registration asked for again, and its Stop.
#include "controls/CImageEx.h"
#include "controls/CQVRLoadingDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "screenshot.h"

namespace {

// Posts the UI manager's close request.
void postClose(CQVRLoadingDlg& d)
{
    QCoreApplication::postEvent(&d, new QEvent(CQVRLoadingDlg::kCloseEvent));
}

} // namespace

TEST(CQVRLoadingDlg, AWorkerDoneBeforeTheDialogShowsStillClosesIt)
{
    testapp::app();
    std::vector<std::wstring> calls;
    CQVRLoadingDlg* self = nullptr;
    CQVRLoadingDlg d(L"DETAIL_INFO_PROGRESS", nullptr,
                     {[&](const std::wstring& id, void* window) {
                          calls.push_back(L"register " + id);
                          EXPECT_EQ(window, self);
                          postClose(*self); // the worker's close is already on its way
                          return 1;
                      },
                      [&](const std::wstring& id) {
                          calls.push_back(L"unregister " + id);
                          return 1;
                      }});
    self = &d;
    EXPECT_TRUE(d.Picture()->IsAnimated());
    EXPECT_EQ(d.Picture()->Frames().size(), 12u);
    EXPECT_EQ(d.cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(d.DoModal(), 1);
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"register DETAIL_INFO_PROGRESS",
                                                L"unregister DETAIL_INFO_PROGRESS"}));
    EXPECT_FALSE(d.Picture()->IsPlaying());
}

TEST(CQVRLoadingDlg, KeysAndClicksDoNotEndIt)
{
    testapp::app();
    CQVRLoadingDlg d(L"HOME_UI_PROGRESS", nullptr, {});
    bool stillOpen = false;
    QTimer::singleShot(0, &d, [&] {
        // What Enter and Escape ask of a dialog, and the close box.
        d.accept();
        d.reject();
        d.close();
        stillOpen = d.isVisible();
        testapp::Screenshot(d, "CQVRLoadingDlg");
        d.show();
        postClose(d);
    });
    EXPECT_EQ(d.DoModal(), 1);
    EXPECT_TRUE(stillOpen);
}

TEST(CQVRLoadingDlg, ARefusedRegistrationIsAskedForAgain)
{
    testapp::app();
    int asked = 0;
    CQVRLoadingDlg* self = nullptr;
    CQVRLoadingDlg d(L"USER_ADDRESS_BOOK", nullptr,
                     {[&](const std::wstring&, void*) {
                          // Another loading dialog holds the place for the first two asks.
                          if (++asked < 3)
                              return 0;
                          postClose(*self);
                          return 1;
                      },
                      [](const std::wstring&) { return 1; }});
    self = &d;
    EXPECT_EQ(d.DoModal(), 1);
    EXPECT_EQ(asked, 3);
}

TEST(CQVRLoadingDlg, StopEndsItBeforeTheCloseRequestAndLeavesTheUIManager)
{
    testapp::app();
    std::vector<std::wstring> calls;
    CQVRLoadingDlg plain(L"HOME_UI_PROGRESS", nullptr, {});
    EXPECT_EQ(plain.StopButton(), nullptr);
    CQVRLoadingDlg d(L"DEVICESETTING_INFO_PROGRESS", nullptr,
                     {[&](const std::wstring& id, void*) {
                          calls.push_back(L"register " + id);
                          return 1;
                      },
                      [&](const std::wstring& id) {
                          calls.push_back(L"unregister " + id);
                          return 1;
                      }});
    d.OfferStop();
    ASSERT_NE(d.StopButton(), nullptr);
    QTimer::singleShot(0, &d, [&] {
        testapp::Screenshot(d, "CQVRLoadingDlg-stop");
        d.StopButton()->click();
    });
    EXPECT_EQ(d.DoModal(), 2);
    EXPECT_TRUE(d.StoppedByUser());
    EXPECT_FALSE(d.IsRegistered());
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"register DEVICESETTING_INFO_PROGRESS",
                                                L"unregister DEVICESETTING_INFO_PROGRESS"}));
}
