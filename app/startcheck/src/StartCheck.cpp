#include "startcheck/StartCheck.h"

#include "plat/folders.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>
#include <exception>

// Both folders asked for, as the program's first use of them would.
std::wstring StartCheck::UserFolders()
{
    try {
        plat::userPrivateDir();
        plat::runtimeDir();
    } catch (const std::exception& e) {
        return plat::fromUtf8(e.what());
    }
    return {};
}

// The creation's error number.
std::wstring StartCheck::LockFailure(std::uint32_t error)
{
    return L"its single-instance lock could not be made (error " + std::to_wstring(error) + L")";
}

// The error output first, so the reason is kept where no one sees a box.
std::wstring StartCheck::CannotStart(const std::wstring& program, const std::wstring& why, const Teller& tell,
                                     const std::wstring& remedy)
{
    std::wstring text = program + L" cannot start: " + why + L".";
    if (!remedy.empty())
        text += L"\n" + remedy;
    std::fprintf(stderr, "%s\n", plat::toUtf8(text).c_str());
    std::fflush(stderr);
    plat::trace(text);
    if (tell) {
        tell(text);
        return text;
    }
    // A box needs widgets and a display; without them the error output is all there is.
    const QString platform = QGuiApplication::platformName();
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
        platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        QMessageBox::critical(nullptr, QStringLiteral("Cannot Start"), QString::fromStdWString(text));
    return text;
}
