// Documents and addresses handed to the desktop's opener by a program with a Qt loop: the opener's
// end is watched on that loop for ProgramLaunch::kOpenerWaitMs, so no thread waits for it, and a
// failure it reports (a desktop browser run as root may refuse to start) is handed to the caller
// there, with the text to tell the user.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QObject;

namespace plat {
class Process;
}

class OpenerWatch {
public:
    // Gets the text that tells the user of the failure.
    using Failed = std::function<void(const std::wstring& text)>;
    // Gets the opener's outcome: true when it ended well or still ran at the end of its wait.
    using Ended = std::function<void(bool opened)>;

    // Starts the opener on the target, in the folder when one is given, and returns at once: false
    // when it did not start. A failure it reports later reaches `failed` on the application's loop,
    // unless `context` (when given) is gone by then.
    static bool Open(const std::string& target, const QObject* context, Failed failed,
                     const std::filesystem::path& folder = {});
    // Starts the opener as Open does; its outcome, good or bad, reaches `ended` on the application's
    // loop, unless `context` (when given) is gone by then. False when it did not start, and `ended`
    // is not called.
    static bool OpenThen(const std::string& target, const QObject* context, Ended ended,
                         const std::filesystem::path& folder = {});
    // Watches an opener already started on the target, as Open does.
    static void Watch(std::unique_ptr<plat::Process> opener, const std::wstring& target,
                      const QObject* context, Failed failed);
    // The text a failure of the opener on the target is told with.
    static std::wstring FailureText(const std::wstring& target);

private:
    // Watches an opener already started on the target; its outcome reaches `ended`.
    static void WatchEnd(std::unique_ptr<plat::Process> opener, const std::wstring& target,
                         const QObject* context, Ended ended);
};
