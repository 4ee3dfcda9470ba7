// What the send dialogs' tests share: a scripted fax server on this test's fax server pipe, the
// fax tray's pipe held by the tray's own class, and the offscreen application.
#pragma once

#include "CFaxBeacon.h"
#include "CFaxSendDlg.h"
#include "FaxPrinter.h"

#include <faxcommon/FaxCredentials.h>
#include <faxcommon/FaxPipeMessage.h>
#include <faxcommon/PipeClient.h>
#include <faxcommon/PipeServer.h>

#include <qvrtest/loopwatch.h>
#include <qvrtest/qtapp.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace faxtest {

// The fax server as the dialogs see it: every request is recorded; a command's answer is the
// script's (the request block with its fields written in), else the request with status S_OK.
class ScriptedRelay {
public:
    using Answer = std::function<HRESULT(std::string& request)>;

    // It holds every request whole, image uploads too, to record them.
    ScriptedRelay()
        : server_(
              "ScriptedRelay",
              [this](const faxpipe::PipeCaller&, std::string& request, faxpipe::PipeReply& reply) {
                  return Handle(request, reply);
              },
              faxpipe::kMaxLogicalMessage)
    {
    }
    ~ScriptedRelay() { server_.Stop(); }

    // Serves the fax server's pipe, or the pipe of that name (a fax port's).
    HRESULT Start(const wchar_t* pipe = faxpipe::kFaxServerPipeName)
    {
        return server_.Start(faxpipe::FaxPipePath(L"\\\\.", pipe));
    }
    // No fax server any more (a stopped or restarting one); Start serves again.
    void Stop() { server_.Stop(); }
    // The answer to every request of the command.
    void On(std::uint32_t command, Answer answer)
    {
        std::lock_guard<std::mutex> l(lock_);
        answers_[command] = std::move(answer);
    }
    // Answers for the next requests of the command, one each, before its lasting answer.
    void Queue(std::uint32_t command, Answer answer)
    {
        std::lock_guard<std::mutex> l(lock_);
        queued_[command].push_back(std::move(answer));
    }
    // The commands of the requests so far, in the order they came.
    std::vector<std::uint32_t> Commands() const
    {
        std::lock_guard<std::mutex> l(lock_);
        std::vector<std::uint32_t> out;
        for (const std::string& r : requests_)
            out.push_back(r.size() >= 4 ? faxpipe::GetU32(r, 0) : 0);
        return out;
    }
    // The requests of the command so far.
    std::vector<std::string> Requests(std::uint32_t command) const
    {
        std::lock_guard<std::mutex> l(lock_);
        std::vector<std::string> out;
        for (const std::string& r : requests_)
            if (r.size() >= 4 && faxpipe::GetU32(r, 0) == command)
                out.push_back(r);
        return out;
    }

private:
    HRESULT Handle(std::string& request, faxpipe::PipeReply& reply)
    {
        Answer answer;
        {
            std::lock_guard<std::mutex> l(lock_);
            requests_.push_back(request);
            const std::uint32_t command = request.size() >= 4 ? faxpipe::GetU32(request, 0) : 0;
            auto& q = queued_[command];
            if (!q.empty()) {
                answer = std::move(q.front());
                q.pop_front();
            } else if (answers_.count(command)) {
                answer = answers_[command];
            }
        }
        reply.useRequest();
        return answer ? answer(request) : S_OK;
    }

    faxpipe::PipeServerCore server_;
    mutable std::mutex lock_;
    std::vector<std::string> requests_;
    std::map<std::uint32_t, Answer> answers_;
    std::map<std::uint32_t, std::deque<Answer>> queued_;
};

// A progress answer: the task's state, its result and the job list.
inline ScriptedRelay::Answer Progress(std::uint32_t state, HRESULT result = S_OK, const std::wstring& jobs = {})
{
    return [=](std::string& r) {
        faxpipe::PutU32(r, 4, state);
        faxpipe::PutU32(r, 8, static_cast<std::uint32_t>(result));
        faxpipe::PutText16(r, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize, jobs);
        return S_OK;
    };
}

// The server's image reply: header {16, size, cover, 0} and the scrambled image.
inline ScriptedRelay::Answer ImageReply(const std::string& image, bool cover)
{
    return [=](std::string& r) {
        std::string scrambled(image.size() + 16, '\0');
        DWORD length = static_cast<DWORD>(scrambled.size());
        CFaxCredentials::Scramble(image.data(), static_cast<DWORD>(image.size()), scrambled.data(), &length, true);
        scrambled.resize(length);
        r.assign(16, '\0');
        faxpipe::PutU32(r, 0, 16);
        faxpipe::PutU32(r, 4, length);
        faxpipe::PutU32(r, 8, cover ? 1 : 0);
        r += scrambled;
        return S_OK;
    };
}

// A journal answer (command 10): entries of (job, fax, state).
struct JournalJob {
    std::uint32_t job, fax, state;
};
inline ScriptedRelay::Answer Journal(std::vector<JournalJob> jobs)
{
    return [=](std::string& r) {
        r.assign(4 + 860 * jobs.size(), '\0');
        faxpipe::PutU32(r, 0, 860);
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            faxpipe::PutU32(r, 4 + 860 * i, jobs[i].job);
            faxpipe::PutU32(r, 4 + 860 * i + 4, jobs[i].fax);
            faxpipe::PutU32(r, 4 + 860 * i + 208, jobs[i].state);
        }
        return S_OK;
    };
}

// A fax server's answer held until the test lets it go (at most 20 s): the server has taken the
// request and says nothing meanwhile, and takes no other request.
class HeldAnswer {
public:
    ScriptedRelay::Answer Then(ScriptedRelay::Answer answer)
    {
        return [this, answer](std::string& r) {
            std::unique_lock<std::mutex> l(lock_);
            wake_.wait_for(l, std::chrono::seconds(20), [this] { return released_; });
            return answer(r);
        };
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> l(lock_);
            released_ = true;
        }
        wake_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool released_ = false;
};

// Runs the events until the condition holds (at most 5 s).
inline bool SpinUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return done();
}

// The fax tray of the test: its own class on the tray pipe, taking jobs until it is stopped.
class TrayPeer {
public:
    HRESULT Start()
    {
        const HRESULT hr = beacon_.Start();
        if (SUCCEEDED(hr))
            thread_ = std::thread([this] { beacon_.Run(); });
        return hr;
    }
    // Ends the tray and answers the jobs it kept.
    std::vector<CFaxBeacon::Job> Stop()
    {
        if (thread_.joinable()) {
            std::string r(faxpipe::kRequestSize, '\0');
            faxpipe::PutU32(r, 0, faxpipe::FAXBEACON_CMD_ADD_JOBS);
            std::string reply(faxpipe::kRequestSize, '\0');
            DWORD length = 0;
            faxpipe::SendMessageReceiveReply(faxpipe::FaxPipePath(L"\\\\.", faxpipe::kFaxTrayPipeName), r.data(),
                                             static_cast<DWORD>(r.size()), reply.data(),
                                             static_cast<DWORD>(reply.size()), &length, 10000);
            thread_.join();
        }
        return beacon_.Jobs();
    }
    ~TrayPeer() { Stop(); }

private:
    CFaxBeacon beacon_;
    std::thread thread_;
};

// A fax printer of the test's own: its port, attributes and print server (none: this computer).
inline void UsePrinter(const std::wstring& port, DWORD attributes = PRINTER_ATTRIBUTE_LOCAL,
                       const wchar_t* server = nullptr)
{
    SetFaxPrinterReader([=](const std::wstring&, FaxPrinterInfo& out) {
        out.portName = port;
        out.attributes = attributes;
        out.hasServer = server != nullptr;
        out.serverName = server ? server : L"";
        return S_OK;
    });
}

// Runs the queued calls and events a few times.
inline void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Runs the window's events until its exchanges with the server have ended and their answers were
// taken (at most 20 s).
template <class Window>
void WaitForExchange(Window& d)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (d.Exchanging() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    Settle();
}

// One tick of the send window's poll, its answer taken.
inline void Poll(CFaxSendDlg& d)
{
    WaitForExchange(d);
    d.OnTimer(CFaxSendDlg::kPollTimer);
    WaitForExchange(d);
}

// The user of windows that run their real exec(): a timer of whichever loop runs hands the active
// modal window to the steps in turn. A step waits until that window has its object name and its
// condition holds, then acts once, from a queued call (so an act that opens a window's loop leaves
// this timer running). The longest time the loops went without serving the timer, blocked, is noted
// from the first tick to the last step (qvrtest::BlockedTime), leaving out the pause that holds a
// window's first paint (a fresh process loads its fonts there: the window's own work, over 100 ms on a
// loaded machine under the thread checker). Steps left after 20 s fail the test and end the modal
// windows.
class ModalUser {
public:
    using Ready = std::function<bool(QWidget&)>;
    using Act = std::function<void(QWidget&)>;

    ModalUser()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        qApp->installEventFilter(&paints_);
    }
    // A step on the window of that object name (any window for none): once `ready` holds, `act`.
    ModalUser& Then(const char* window, Ready ready, Act act)
    {
        steps_.push_back({window, std::move(ready), std::move(act)});
        return *this;
    }
    ModalUser& Then(const char* window, Act act)
    {
        return Then(window, [](QWidget&) { return true; }, std::move(act));
    }
    // Serves the steps from the next loop on.
    void Start()
    {
        begun_ = std::chrono::steady_clock::now();
        timer_.start();
    }
    // Whether every step has acted.
    bool Done() const { return next_ == steps_.size(); }
    // The longest the loops went without serving the timer, blocked.
    std::chrono::milliseconds LongestPause() const { return longest_; }
    // Stops noting pauses (the windows' own end comes next).
    void StopTiming() { timing_ = false; }
    // Leaves out the time since the last tick (a step's own work, a screenshot).
    void Skip() { blocked_.Mark(); }
    ~ModalUser()
    {
        qApp->removeEventFilter(&paints_);
        timer_.stop();
    }

private:
    // Notes each window's first paint.
    struct FirstPaints : QObject {
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && o->isWidgetType())
                seen |= windows.insert(static_cast<QWidget*>(o)->window()).second;
            return false;
        }
        std::set<const QWidget*> windows;
        bool seen = false; // since the last tick
    };

    struct Step {
        QString window;
        Ready ready;
        Act act;
    };

    void Tick()
    {
        const auto now = std::chrono::steady_clock::now();
        const std::chrono::milliseconds blocked = blocked_.Mark();
        if (timing_ && ticked_ && !paints_.seen)
            longest_ = std::max(longest_, blocked);
        ticked_ = true;
        paints_.seen = false;
        if (Done()) {
            timer_.stop();
            return;
        }
        if (now - begun_ > std::chrono::seconds(20)) {
            timer_.stop();
            ADD_FAILURE() << "the user's step " << next_ << " on window \"" << steps_[next_].window.toStdString()
                          << "\" never came";
            for (int i = 0; i < 10; ++i)
                if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    modal->done(2);
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        Step& step = steps_[next_];
        if (!modal || !modal->isVisible() || (!step.window.isEmpty() && modal->objectName() != step.window) ||
            !step.ready(*modal))
            return;
        ++next_;
        QPointer<QWidget> target(modal);
        QTimer::singleShot(0, modal, [target, act = step.act] {
            if (target)
                act(*target);
        });
    }

    FirstPaints paints_;
    QTimer timer_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool timing_ = true;
    bool ticked_ = false;
    qvrtest::BlockedTime blocked_;
    std::chrono::steady_clock::time_point begun_;
    std::chrono::milliseconds longest_{0};
};

// Saves the widget's picture as <screenshots>/<name>.png.
inline void Screenshot(QWidget& w, const char* name)
{
    w.grab().save(QString::fromStdString(std::string(QVR_SCREENSHOTS) + "/" + name + ".png"));
}

} // namespace faxtest
