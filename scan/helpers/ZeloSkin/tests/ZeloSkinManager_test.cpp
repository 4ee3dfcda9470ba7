// The skin manager under the offscreen platform: the default skin at creation, with and without its
// file, the options word, LoadSkin's arguments, and a window drawn in the skin's colour.
#include "EngineTestSupport.h"
#include "ZeloSkin/ZeloSkinLib.h"

#include "controls/SkinFramework.h"
#include "plat/path.h"
#include "plat/registry.h"
#include "qvrtest/qtapp.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using Manager = ComPtr<IZeloSkinManager>;

const plat::SharedLibrary& builtLibrary()
{
    static plat::SharedLibrary lib(QVR_ZELOSKIN);
    return lib;
}

Manager create(const plat::SharedLibrary& lib)
{
    return scanframe::test::createFrom<IZeloSkinManager>(lib, CLSID_ZeloSkinManager);
}

// A plain window with a text and a button, its picture kept among the screenshots as `name`.
QImage grabPlainWindow(const char* name)
{
    QDialog dialog;
    dialog.resize(200, 110);
    QLabel text("Scan to PC", &dialog);
    text.move(12, 12);
    QPushButton button("OK", &dialog);
    button.move(110, 70);
    dialog.show();
    QImage picture = dialog.grab().toImage();
    fs::create_directories(QVR_SCREENSHOT_DIR);
    picture.save(QString::fromStdString((fs::path(QVR_SCREENSHOT_DIR) / name).string()));
    return picture;
}

} // namespace

TEST(ZeloSkinManager, CreationAppliesTheSkinBesideTheLibraryAndNeverFails)
{
    QApplication& app = qvrtest::qtApp();
    SkinFramework& skins = SkinFramework::instance();
    skins.SetApplyOptions(0x10);
    // Without the skin file beside it the object is still made, and nothing changes.
    scanframe::test::LibraryCopy bare(QVR_ZELOSKIN, "ZeloSkin.so");
    ASSERT_FALSE(fs::exists(bare.dir / "ZeloStyle.cjstyles"));
    Manager unskinned = create(bare.lib);
    ASSERT_TRUE(unskinned);
    EXPECT_TRUE(app.styleSheet().isEmpty());
    EXPECT_EQ(skins.GetApplyOptions(), 0x11u);

    Manager first = create(builtLibrary());
    Manager second = create(builtLibrary());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(skins.GetApplyOptions(), 0x11u);
    EXPECT_TRUE(app.styleSheet().contains("#1f4e79")) << app.styleSheet().toStdString();
    QImage picture = grabPlainWindow("zeloskin-default-skin.png");
    EXPECT_EQ(picture.pixelColor(4, 100), QColor("#1F4E79"));

    // Aggregated, the object is asked for its own IUnknown only.
    ComPtr<IClassFactory> factory;
    using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
    ASSERT_EQ(builtLibrary().function<GetClassObjectFn>("DllGetClassObject")(
                  CLSID_ZeloSkinManager, IClassFactory::iid, factory.putVoid()),
              S_OK);
    IUnknown* outer = first.get();
    ComPtr<IUnknown> inner;
    EXPECT_EQ(factory->CreateInstance(outer, IUnknown::iid, inner.putVoid()), S_OK);
    app.setStyleSheet({});
}

TEST(ZeloSkinManager, LoadSkinChecksItsStringsAndMapsTheFrameworksAnswer)
{
    QApplication& app = qvrtest::qtApp();
    Manager manager = create(builtLibrary());
    ASSERT_TRUE(manager);
    const QString skinned = app.styleSheet();
    fs::path folder = fs::path(QVR_ZELOSKIN).parent_path();
    std::ofstream(qvrtest::currentHome().root() / "Red.cjstyles") << "[Dialog]\nBackColor=#CC0000\n";
    std::ofstream(qvrtest::currentHome().root() / "Red.ini") << "[Dialog]\nTextColor=#00FF00\n";
    struct Case {
        BSTR path, ini;
        HRESULT hr;
    } cases[] = {
        {BSTR(), BSTR(L""), E_INVALIDARG},
        {BSTR(L""), BSTR(), E_INVALIDARG},
        {BSTR(L""), BSTR(L""), E_FAIL},
        {BSTR(plat::toWide(folder / "Missing.cjstyles")), BSTR(L""), E_FAIL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manager->LoadSkin(c.path, c.ini), c.hr);
        EXPECT_EQ(app.styleSheet(), skinned); // the skin in force stays
    }
    EXPECT_EQ(manager->LoadSkin(plat::toWide(qvrtest::currentHome().root() / "Red.cjstyles"), L"Red.ini"),
              S_OK);
    EXPECT_TRUE(app.styleSheet().contains("#cc0000"));
    EXPECT_TRUE(app.styleSheet().contains("#00ff00"));
    EXPECT_EQ(grabPlainWindow("zeloskin-loaded-skin.png").pixelColor(4, 100), QColor("#CC0000"));
    app.setStyleSheet({});
}

TEST(ZeloSkinManager, RegistersAnApartmentClass)
{
    using InstallFn = HRESULT (*)(BOOL, const wchar_t*);
    ASSERT_EQ(builtLibrary().function<InstallFn>("DllInstall")(TRUE, L"USER"), S_OK);
    plat::RegKey key;
    const std::wstring cls = L"Software\\Classes\\CLSID\\{B7C1996A-BE7A-420B-98B1-CD2E6DB572DF}";
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, cls + L"\\InprocServer32"), 0);
    EXPECT_EQ(key.getString(L"ThreadingModel"), L"Apartment");
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, L"Software\\Classes\\ZeloSkin.ZeloSkinManager_CALDER.1"), 0);
    EXPECT_EQ(key.getString(L""), L"ZeloSkinManager_CALDER Class");
    EXPECT_NE(key.open(HKEY_CURRENT_USER, L"Software\\Classes\\AppID"), 0); // no AppID of its own
    qvrtest::qtApp();
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(CLSID_ZeloSkinManager, nullptr, CLSCTX_ALL, object), S_OK);
    qvrtest::qtApp().setStyleSheet({});
}
