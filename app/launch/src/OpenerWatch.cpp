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

// The opener started, then watched for its outcome.
bool OpenerWatch::OpenThen(const std::string& target, const QObject* context, Ended ended,
                           const std::filesystem::path& folder)
{
    std::unique_ptr<plat::Process> opener = ProgramLaunch::StartOpener(target, folder);
    if (!opener)
        return false;
    WatchEnd(std::move(opener), plat::fromUtf8(target), context, std::move(ended));
    return true;
}

// The outcome watched; only a failure is told.
void OpenerWatch::Watch(std::unique_ptr<plat::Process> opener, const std::wstring& target,
                        const QObject* context, Failed failed)
{
    WatchEnd(std::move(opener), target, context, [target, failed = std::move(failed)](bool opened) {
        if (!opened && failed)
            failed(FailureText(target));
    });
}

// A timer of the application looks at the opener until it ended or its wait is over; without an
// application (no loop to watch on) the end is awaited here, bounded.
void OpenerWatch::WatchEnd(std::unique_ptr<plat::Process> opener, const std::wstring& target,
                           const QObject* context, Ended ended)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        const bool failed = ProgramLaunch::OpenerFailed(*opener, ProgramLaunch::kOpenerWaitMs);
        if (failed)
            plat::trace(L"OpenerWatch: the desktop could not open " + target);
        if (ended)
            ended(!failed);
        return;
    }
    std::shared_ptr<plat::Process> watched(std::move(opener));
    const bool tied = context != nullptr;
    QPointer<QObject> owner(const_cast<QObject*>(context));
    QMetaObject::invokeMethod(
        app,
        [app, watched, target, tied, owner, ended = std::move(ended)] {
            auto* timer = new QTimer(app);
            const auto started = std::chrono::steady_clock::now();
            QObject::connect(timer, &QTimer::timeout, timer,
                             [timer, watched, target, tied, owner, ended, started] {
                                 const bool gone = tied && owner.isNull();
                                 const bool hasFailed = !gone && ProgramLaunch::OpenerFailed(*watched, 0);
                                 if (!gone && !hasFailed && watched->running() &&
                                     std::chrono::steady_clock::now() - started <
                                         std::chrono::milliseconds(ProgramLaunch::kOpenerWaitMs))
                                     return;
                                 // Stopped first: a box the outcome shows runs a loop of its own.
                                 timer->stop();
                                 timer->deleteLater();
                                 if (hasFailed)
                                     plat::trace(L"OpenerWatch: the desktop could not open " + target);
                                 if (!gone && ended)
                                     ended(!hasFailed);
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
