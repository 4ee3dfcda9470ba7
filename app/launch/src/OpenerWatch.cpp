#include "launch/OpenerWatch.h"

#include "launch/ProgramLaunch.h"

#include "plat/process.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace {

// How often the watched opener is looked at.
constexpr int kLookMs = 100;

} // namespace

// The opener started, then watched.
bool OpenerWatch::Open(const std::string& target, const QObject* context, Failed failed,
                       const std::filesystem::path& folder)
{
    std::unique_ptr<plat::Process> opener = ProgramLaunch::StartOpener(target, folder);
    if (!opener)
        return false;
    Watch(std::move(opener), plat::fromUtf8(target), context, std::move(failed));
    return true;
}

// A timer of the application looks at the opener until it ended or its wait is over; without an
// application (no loop to watch on) the end is awaited here, bounded.
void OpenerWatch::Watch(std::unique_ptr<plat::Process> opener, const std::wstring& target,
                        const QObject* context, Failed failed)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        if (ProgramLaunch::OpenerFailed(*opener, ProgramLaunch::kOpenerWaitMs)) {
            plat::trace(L"OpenerWatch: the desktop could not open " + target);
            if (failed)
                failed(FailureText(target));
        }
        return;
    }
    std::shared_ptr<plat::Process> watched(std::move(opener));
    const bool tied = context != nullptr;
    QPointer<QObject> owner(const_cast<QObject*>(context));
    QMetaObject::invokeMethod(
        app,
        [app, watched, target, tied, owner, failed = std::move(failed)] {
            auto* timer = new QTimer(app);
            const auto started = std::chrono::steady_clock::now();
            QObject::connect(timer, &QTimer::timeout, timer,
                             [timer, watched, target, tied, owner, failed, started] {
                                 const bool gone = tied && owner.isNull();
                                 const bool hasFailed = !gone && ProgramLaunch::OpenerFailed(*watched, 0);
                                 if (!gone && !hasFailed && watched->running() &&
                                     std::chrono::steady_clock::now() - started <
                                         std::chrono::milliseconds(ProgramLaunch::kOpenerWaitMs))
                                     return;
                                 // Stopped first: a box the failure shows runs a loop of its own.
                                 timer->stop();
                                 timer->deleteLater();
                                 if (hasFailed) {
                                     plat::trace(L"OpenerWatch: the desktop could not open " + target);
                                     if (failed)
                                         failed(FailureText(target));
                                 }
                             });
            timer->start(kLookMs);
        },
        Qt::QueuedConnection);
}

// The target named, and the likely cause for the root user.
std::wstring OpenerWatch::FailureText(const std::wstring& target)
{
    return L"The desktop could not open " + target +
           L". A desktop browser may refuse to start for the root user.";
}
