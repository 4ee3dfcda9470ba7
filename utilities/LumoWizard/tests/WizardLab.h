// What the wizard's tests share: the offscreen application, a private session bus, the string cache in
// HKLM and a program folder holding the multilingual library's test build.
#pragma once

#include <QDir>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LumoText.h"
#include "plat/registry.h"
#include "qvrtest/home.h"
#include "qvrtest/privatebus.h"
#include "qvrtest/qtapp.h"

namespace lumotest {

class Lab {
public:
    // `preferred` is the library's list of languages; empty: no library beside the program.
    explicit Lab(const char* preferred = nullptr) : folder_(qvrtest::currentHome().tmp() / "prog")
    {
        std::filesystem::create_directories(folder_);
        if (preferred != nullptr) {
            std::filesystem::copy_file(QVR_ORVELMUI_TESTLANGS, folder_ / "ORVELMUIDLL.so");
            ::setenv("ORVELMUI_TEST_PREFERRED_LANGS", preferred, 1);
        }
        lumo::SetProgramFolder(folder_);
        lumo::ForgetLanguageChoice();
    }
    ~Lab()
    {
        ::unsetenv("ORVELMUI_TEST_PREFERRED_LANGS");
        lumo::SetProgramFolder({});
        lumo::ForgetLanguageChoice();
    }

    bool busStarted() const { return bus_.started(); }

    static std::wstring key(const std::wstring& below = {})
    {
        return std::wstring(lumo::kResourcesKey) + (below.empty() ? L"" : L"\\" + below);
    }
    // A language folder with its code and, when given, its RTL value.
    static void language(const std::wstring& folder, const std::wstring& code, int rtl = -1)
    {
        plat::RegKey k;
        k.create(HKEY_LOCAL_MACHINE, key(folder));
        k.setString(L"", code);
        if (rtl >= 0)
            k.setDword(L"RTL", static_cast<DWORD>(rtl));
    }
    // A string of this program in a language folder.
    static void text(const std::wstring& folder, const std::wstring& name, const std::wstring& value)
    {
        plat::RegKey k;
        k.create(HKEY_LOCAL_MACHINE, key(folder + L"\\" + lumo::OwnResourceFile()));
        k.setString(name, value);
    }
    static void multiText(const std::wstring& folder, const std::wstring& name, const std::vector<std::wstring>& parts)
    {
        plat::RegKey k;
        k.create(HKEY_LOCAL_MACHINE, key(folder + L"\\" + lumo::OwnResourceFile()));
        k.setMultiString(name, parts);
    }
    static void currentLanguage(const std::wstring& folder)
    {
        plat::RegKey k;
        k.create(HKEY_LOCAL_MACHINE, key());
        k.setString(L"CurrentLanguage", folder);
    }

private:
    bool app_ = (qvrtest::qtApp("lumowizard_tests"), true);
    qvrtest::PrivateBus bus_;
    std::filesystem::path folder_;
};

// Saves a picture of the widget in the build's screenshot folder.
inline void screenshot(QWidget* w, const char* name)
{
    QDir().mkpath(QVR_SCREENSHOT_DIR);
    w->grab().save(QString(QVR_SCREENSHOT_DIR) + "/" + name + ".png");
}

// The same with a popup window of it drawn where it shows.
inline void screenshot(QWidget* w, QWidget* popup, const char* name)
{
    const QRect window(w->mapToGlobal(QPoint(0, 0)), w->size());
    const QRect both = window.united(popup->geometry());
    QPixmap picture(both.size());
    picture.fill(Qt::white);
    {
        QPainter g(&picture);
        g.drawPixmap(window.topLeft() - both.topLeft(), w->grab());
        g.drawPixmap(popup->pos() - both.topLeft(), popup->grab());
    }
    QDir().mkpath(QVR_SCREENSHOT_DIR);
    picture.save(QString(QVR_SCREENSHOT_DIR) + "/" + name + ".png");
}

} // namespace lumotest
