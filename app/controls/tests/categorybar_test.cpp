// The category buttons, the category visual manager, the category toolbar base and the tab bar.
#include "TestApp.h"
#include "screenshot.h"

#include "controls/CMSMCategoryBarButton.h"
#include "controls/CMSMToolBar.h"
#include "controls/CMSMVisualManager.h"
#include "controls/CQVRToolBar.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using kit::ButtonState;
using QVR::UI::CMSMCategoryBarButton;
using QVR::UI::CQVRToolBar;
using QVR::UI::Library::CMSMToolBar;

// Makes the category manager active for the test, the plain one after it.
class CategoryBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<CMSMVisualManager>();
        manager = owned.get();
        kit::VisualManager::SetActive(std::move(owned));
    }
    void TearDown() override { kit::VisualManager::SetActive(nullptr); }

    // Draws the button on a grey picture; the picture.
    QImage draw(CMSMCategoryBarButton& button, bool highlight, bool customize = false, bool border = true)
    {
        QImage image(120, 40, QImage::Format_RGB32);
        image.fill(QColor(128, 128, 128));
        QPainter painter(&image);
        button.OnDraw(painter, QRect(0, 0, 120, 40), nullptr, true, customize, highlight, border, true);
        return image;
    }

    QApplication& app = TestApp();
    CMSMVisualManager* manager = nullptr;
};

TEST_F(CategoryBarTest, CaptionsAndMeasuredWidth)
{
    EXPECT_EQ(CMSMCategoryBarButton::DisplayCaption(L"Fax && Scan"), L"Fax & Scan");
    EXPECT_EQ(CMSMCategoryBarButton::DisplayCaption(L"&Home"), L"Home");
    EXPECT_EQ(CMSMCategoryBarButton::DisplayCaption(L""), L"");

    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    const QSize defaultSize(23, 22);
    CMSMCategoryBarButton home(L"&Home", 0x800F, -1);
    // "&" is the mnemonic marker: the caption measures as "Home".
    const QFontMetrics metrics = painter.fontMetrics();
    const int measured =
        metrics
            .boundingRect(QRect(0, 0, metrics.horizontalAdvance(QStringLiteral("Home")), metrics.height()),
                          Qt::AlignCenter | Qt::TextShowMnemonic, QStringLiteral("Home"))
            .width();
    EXPECT_EQ(home.OnCalculateSize(painter, defaultSize, true), QSize(measured + 24, 22));
    EXPECT_EQ(home.m_sizeText.width(), measured + 6);
    // An empty caption without a picture: the manager's extra border, 0, as the width.
    CMSMCategoryBarButton empty(L"", 0x9000, -1);
    EXPECT_EQ(empty.OnCalculateSize(painter, defaultSize, true), QSize(0, 22));
    CMSMCategoryBarButton withPicture(L"", 0x9001, 2);
    EXPECT_EQ(withPicture.OnCalculateSize(painter, defaultSize, true), defaultSize);
    EXPECT_EQ(kit::CommandImages::GetCmdImage(0x9001, false), 2);
    EXPECT_EQ(CMSMCategoryBarButton(L"x", 0x9001, -1).m_iImage, 2);

    // Under another manager the button keeps the kit's size.
    kit::VisualManager::SetActive(nullptr);
    EXPECT_NE(home.OnCalculateSize(painter, defaultSize, true).width(), measured + 24);
}

TEST_F(CategoryBarTest, ColoursAndFramesByState)
{
    CMSMCategoryBarButton button(L"Home", 0x800F, -1);
    kit::ToolBarMenuButton menu(1, -1, L"File");
    kit::ToolBarMenuButton popupItem(2, -1, L"Open");
    popupItem.m_inPopup = true;
    kit::ToolBarButton plain(3, -1, L"Plain");
    struct Case {
        kit::ToolBarButton* button;
        QColor regular, pressed, highlighted;
    } cases[] = {
        {&menu, CMSMVisualManager::kWhite, CMSMVisualManager::kWhite, CMSMVisualManager::kWhite},
        {&button, CMSMVisualManager::kWhite, QColor(0, 0, 0), CMSMVisualManager::kGold},
        {&popupItem, CMSMVisualManager::kWhite, CMSMVisualManager::kGold, CMSMVisualManager::kGold},
        {&plain, CMSMVisualManager::kWhite, CMSMVisualManager::kGold, CMSMVisualManager::kGold},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manager->GetToolbarButtonTextColor(c.button, ButtonState::ButtonsIsRegular), c.regular);
        EXPECT_EQ(manager->GetToolbarButtonTextColor(c.button, ButtonState::ButtonsIsPressed), c.pressed);
        EXPECT_EQ(manager->GetToolbarButtonTextColor(c.button, ButtonState::ButtonsIsHighlighted),
                  c.highlighted);
    }

    // Highlighted: the dark fill inside, the three-dimensional frame.
    QImage hot = draw(button, true);
    EXPECT_EQ(hot.pixelColor(60, 20), CMSMVisualManager::kCategoryFill);
    EXPECT_EQ(hot.pixelColor(1, 20), QColor(128, 128, 128)); // 3 px left free
    EXPECT_EQ(hot.pixelColor(0, 20), CMSMVisualManager::kFrameDark);
    EXPECT_EQ(hot.pixelColor(119, 20), CMSMVisualManager::kFrameLight);
    EXPECT_EQ(button.TextState(), ButtonState::ButtonsIsHighlighted);

    // Checked and under the pointer: the white fill and the pressed frame.
    button.m_nStyle = kit::TBBS_CHECKED;
    QImage checked = draw(button, true);
    EXPECT_EQ(checked.pixelColor(1, 20), CMSMVisualManager::kWhite);
    EXPECT_EQ(checked.pixelColor(60, 6), QColor(128, 128, 128)); // 7 px above left free
    EXPECT_EQ(button.BorderState(), ButtonState::ButtonsIsPressed);
    EXPECT_EQ(checked.pixelColor(60, 1), CMSMVisualManager::kFrameInnerTop);
    EXPECT_EQ(button.CaptionOffset().y(), (40 - QFontMetrics(QFont()).height() - 1) / 2 + 1);

    // A disabled button drawn highlighted: highlighted caption, regular border.
    button.m_nStyle = kit::TBBS_DISABLED;
    draw(button, true);
    EXPECT_EQ(button.TextState(), ButtonState::ButtonsIsHighlighted);
    EXPECT_EQ(button.BorderState(), ButtonState::ButtonsIsRegular);

    // Pressed in customize mode: no border, no pressed offset.
    button.m_nStyle = kit::TBBS_PRESSED;
    draw(button, false, true);
    EXPECT_FALSE(button.BorderDrawn());
    EXPECT_EQ(button.CaptionOffset().x(), 3);

    // A plain toolbar button gets neither fill nor border.
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    manager->OnFillHighlightedArea(painter, image.rect(), QBrush(Qt::red), &plain);
    manager->OnDrawButtonBorder(painter, &plain, image.rect(), ButtonState::ButtonsIsHighlighted);
    painter.end();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(128, 128, 128));
    EXPECT_EQ(image.pixelColor(20, 20), QColor(128, 128, 128));
}

TEST_F(CategoryBarTest, CaptionButtonsFromTheStripOnlyWithTwelvePictures)
{
    auto drawClose = [&] {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        manager->OnDrawCaptionButton(painter, image.rect(), kit::CaptionButton::Close,
                                     ButtonState::ButtonsIsHighlighted);
        return image;
    };
    EXPECT_EQ(manager->CaptionButtonImageCount(), 0);
    EXPECT_FALSE(manager->LoadCaptionButtonImages(9999));
    const QImage system = drawClose();
    ASSERT_TRUE(manager->LoadCaptionButtonImages(311));
    EXPECT_EQ(manager->CaptionButtonImageCount(), 12);
    // Picture 10: close, highlighted.
    const QImage strip = drawClose();
    EXPECT_EQ(strip.pixelColor(2, 2), QColor(152, 192, 235));
    EXPECT_NE(strip, system);
}

TEST_F(CategoryBarTest, ToolBarBaseStylesAndPressedPictures)
{
    CMSMToolBar bar;
    ASSERT_TRUE(bar.Create());
    EXPECT_EQ(bar.GetPaneStyle() & (kit::CBRS_GRIPPER | kit::CBRS_BORDER_ANY), 0u);
    EXPECT_NE(bar.GetPaneStyle() & kit::CBRS_SIZE_DYNAMIC, 0u);
    bar.SetSizes(QSize(23, 22), QSize(16, 16));
    // No pressed pictures yet: a pressed button draws from the bar's own.
    EXPECT_TRUE(bar.LoadToolBar(311, 0, 0, false, 0, 0, 0, 0));
    CMSMCategoryBarButton button(L"Home", 0x800F, 0);
    bar.InsertButton(button);
    bar.GetButton(0)->m_nStyle = kit::TBBS_PRESSED;
    QImage image(100, 30, QImage::Format_RGB32);
    QPainter painter(&image);
    bar.DrawButton(painter, bar.GetButton(0), &bar.Images(), false, true);
    EXPECT_EQ(bar.LastImages(), &bar.Images());
    // A pressed resource that does not exist fails though the bar's pictures load.
    EXPECT_FALSE(bar.LoadToolBar(311, 0, 0, false, 0, 0, 0, 9999));
    EXPECT_TRUE(bar.LoadToolBar(311, 0, 0, false, 0, 0, 0, 311));
    bar.DrawButton(painter, bar.GetButton(0), &bar.Images(), false, true);
    EXPECT_EQ(bar.LastImages(), &CMSMToolBar::PressedImages());
    EXPECT_FALSE(CMSMToolBar::PressedImages().IsPrepared());
}

TEST(CategoryTabBarTest, TabBarHasItsSixButtons)
{
    // The shown bar's input devices go with the test's own application object.
    ScopedTestApp app;
    auto owned = std::make_unique<CMSMVisualManager>();
    CMSMVisualManager* manager = owned.get();
    kit::VisualManager::SetActive(std::move(owned));
    CQVRToolBar bar;
    EXPECT_STREQ(CQVRToolBar::GetThisClass()->className, "CQVRToolBar");
    ASSERT_TRUE(bar.Create());
    const wchar_t* captions[] = {
        L"Home",           L"Device Settings",  L"PC Fax Settings", L"PC Scan Settings",
        L"Alert Settings", L"Advanced Settings"};
    ASSERT_EQ(bar.GetCount(), 6);
    for (int i = 0; i < 6; ++i) {
        auto* b = dynamic_cast<CMSMCategoryBarButton*>(bar.GetButton(i));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->m_strText, captions[i]);
        EXPECT_EQ(b->m_nID, 0x800Fu + i);
        EXPECT_EQ(b->m_iImage, i);
    }
    EXPECT_EQ(bar.font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(bar.font().pixelSize(), 12);
    EXPECT_EQ(manager->CaptionButtonImageCount(), 12);
    unsigned pressed = 0;
    bar.SetCommandHandler([&](unsigned id) { pressed = id; });
    bar.GetButton(1)->m_nStyle = kit::TBBS_CHECKED;
    bar.resize(bar.sizeHint().width(), 30);
    bar.RecalcLayout();
    EXPECT_TRUE(SaveScreenshot(bar, "tab-bar"));
    // The bar's picture behind the buttons.
    EXPECT_EQ(bar.grab().toImage().pixelColor(1, 1), QColor(56, 133, 205));
    const QPoint inside = bar.GetButton(2)->m_rect.center();
    QMouseEvent press(QEvent::MouseButtonPress, inside, bar.mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier, TestMouse());
    QMouseEvent release(QEvent::MouseButtonRelease, inside, bar.mapToGlobal(inside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier, TestMouse());
    QApplication::sendEvent(&bar, &press);
    QApplication::sendEvent(&bar, &release);
    EXPECT_EQ(pressed, 0x8011u);
    kit::VisualManager::SetActive(nullptr);
}

} // namespace
