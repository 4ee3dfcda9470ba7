// The home page in the wizard: which functions are available, their hover texts, the centred buttons
// and a click that opens a function.
#include "CLumoDialog.h"
#include "CLumoWizard.h"
#include "WizardLab.h"
#include "lumora/standins.h"
#include "plat/registry.h"

#include <QPushButton>

#include <fstream>

#include <gtest/gtest.h>

namespace {

namespace sd = lumora::standin;
using lumotest::Lab;

struct Home : ::testing::Test {
    void SetUp() override
    {
        sd::Reset();
        sd::RegisterClasses();
        wizard = std::make_unique<lumo::CLumoWizard>();
        ASSERT_TRUE(wizard->InitDialog());
        ASSERT_EQ(wizard->PageCount(), 1u);
        home = static_cast<lumo::CLumoDialog*>(wizard->TopPage().get());
    }
    void TearDown() override
    {
        wizard.reset();
        sd::UnregisterClasses();
        sd::Reset();
    }
    void set(const CLSID& engine, const wchar_t* key, VARIANT v)
    {
        sd::Engine(engine)->Write(key, &v);
        wizard->Update(static_cast<DWORD>(wizard->Handle()), 1, 0);
    }
    QPushButton* button(int id) { return home->Window()->findChild<QPushButton*>(QString::number(id)); }

    Lab lab{"en-US"};
    std::unique_ptr<lumo::CLumoWizard> wizard;
    lumo::CLumoDialog* home = nullptr;
};

TEST_F(Home, ScanningWaitsForTheScannerAndSaysWhy)
{
    set(lumora::CLSID_ScanEngine, L"scan.init", VARIANT(false));
    EXPECT_FALSE(button(2051)->isEnabled());
    EXPECT_FALSE(button(2052)->isEnabled());
    EXPECT_TRUE(button(2054)->isEnabled());
    EXPECT_EQ(home->TipText(2051), lumo::LoadString(3051));
    EXPECT_FALSE(button(2055)->isEnabled());
    EXPECT_EQ(home->TipText(2055), lumo::LoadString(3060));
    EXPECT_EQ(home->TipText(2054), lumo::LoadString(2054));
    wizard->show();
    lumotest::screenshot(wizard.get(), "lumowizard_home_not_ready");

    set(lumora::CLSID_ScanEngine, L"scan.init", VARIANT(true));
    VARIANT name(L"Calder MFC-100");
    sd::Engine(lumora::CLSID_ScanEngine)->Write(L"scan.name", &name);
    set(lumora::CLSID_SendEngine, L"send.init", VARIANT(true));
    EXPECT_TRUE(button(2051)->isEnabled());
    EXPECT_TRUE(button(2055)->isEnabled());
    EXPECT_EQ(home->TipText(2051), lumo::LoadString(2051));
    lumotest::screenshot(wizard.get(), "lumowizard_home_ready");
}

TEST_F(Home, SnsUploadNeedsTheSenderAndARecentBrowser)
{
    wizard->Update(static_cast<DWORD>(wizard->Handle()), 1, 0);
    EXPECT_FALSE(button(2053)->isEnabled());
    EXPECT_EQ(home->TipText(2053), lumo::LoadString(3056));
    VARIANT sns;
    ASSERT_EQ(sd::Engine(lumora::CLSID_ScanEngine)->Read(L"save.sns.enable", &sns, nullptr), S_OK);
    EXPECT_EQ(sns.lVal, 0);

    std::ofstream(lumo::ProgramFolder() / "LumoSender.dll") << "sender";
    wizard->Update(static_cast<DWORD>(wizard->Handle()), 1, 0);
    EXPECT_TRUE(button(2053)->isEnabled()); // no browser key counts as recent

    plat::RegKey ie;
    ie.create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Internet Explorer\\");
    ie.setString(L"Version", L"6.0.2900");
    wizard->Update(static_cast<DWORD>(wizard->Handle()), 1, 0);
    EXPECT_FALSE(button(2053)->isEnabled());
    EXPECT_EQ(home->TipText(2053), lumo::LoadString(3057));
    ie.setString(L"Version", L"7.0.5730");
    wizard->Update(static_cast<DWORD>(wizard->Handle()), 1, 0);
    EXPECT_TRUE(button(2053)->isEnabled());
}

TEST_F(Home, ButtonsStayCentredAsTheWindowGrows)
{
    wizard->show();
    const QPoint before = button(2051)->pos();
    const QSize start = wizard->size();
    wizard->resize(start.width() + 200, start.height());
    EXPECT_EQ(button(2051)->pos(), before + QPoint(100, 0));
    EXPECT_EQ(button(2056)->size(), button(2051)->size());
    wizard->resize(start);
    EXPECT_EQ(button(2051)->pos(), before);
}

TEST_F(Home, AClickOpensTheFunctionAndClosesTheHint)
{
    set(lumora::CLSID_ScanEngine, L"scan.init", VARIANT(true));
    button(2051)->click();
    EXPECT_EQ(wizard->PageCount(), 2u);
    EXPECT_EQ(wizard->CurrentRow(), 0);
    VARIANT tool;
    ASSERT_EQ(sd::Engine(lumora::CLSID_ScanEngine)->Read(L"base.tool", &tool, nullptr), S_OK);
    EXPECT_EQ(tool.lVal, 0);
    OLECMD c{2003, 0};
    EXPECT_EQ(home->Exec(&lumora::kCommandGroup, 2003, 0, nullptr, nullptr), OLECMDERR_E_NOTSUPPORTED);
    EXPECT_EQ(home->QueryStatus(&lumora::kCommandGroup, 1, &c, nullptr), S_OK);
    EXPECT_EQ(c.cmdf, 3u);
    VARIANT v;
    EXPECT_EQ(home->Notify(lumora::kBaseComponent, BSTR(L"scan.name"), &v), E_INVALIDARG);
}

} // namespace
