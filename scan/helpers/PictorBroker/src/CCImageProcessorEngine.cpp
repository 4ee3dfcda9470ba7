// The PictorBroker image processor's engine thread, its three pipe threads, the callers' own writes
// and reads, and the output lines.
#include "CCImageProcessor.h"

#include "plat/text.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr unsigned kPauseMs = 50;
constexpr std::uint64_t kJoinMs = 1000;
constexpr std::size_t kMaxRead = 4095;

// Test hook: QVR_PICTORBROKER_LATE_ERRORS_MS holds the error reader back that long before each read
// (as on a loaded machine, where a thread waits for the processor).
unsigned lateErrorsMs()
{
    const char* v = std::getenv("QVR_PICTORBROKER_LATE_ERRORS_MS");
    return v ? static_cast<unsigned>(std::strtoul(v, nullptr, 10) % 10000) : 0;
}

} // namespace

// Starts the engine beside the library, supervises it until it exits, then resets the channel.
void CCImageProcessor::EngineThreadProc()
{
    auto run = std::make_shared<scanframe::EngineRun>();
    std::filesystem::path program =
        scanframe::EngineRun::programPath(scanframe::HelperModule::libraryPath(), "PictorBroker.so");
    if (program.empty() || !run->start(program)) {
        resetChannel();
        return;
    }
    engine_.setRun(run);
    auto link = std::make_shared<scanframe::EngineLink>(run, kMaxRead);
    {
        std::lock_guard g(m_cs);
        link_ = link;
    }
    run->startThread([this, link](const std::atomic<bool>& stop) { OutputReaderProc(*link, stop); });
    run->startThread([this, link](const std::atomic<bool>& stop) { InputWriterProc(*link, stop); });
    run->startThread([this, link](const std::atomic<bool>& stop) { ErrorReaderProc(*link, stop); });
    run->superviseUntilExit(kPauseMs);
    link->ending.store(true);
    if (!run->stopThreads(kJoinMs))
        engine_.keepLate(run);
    engine_.setRun(nullptr);
    resetChannel();
}

// Empties the channel; prefixes, completion members and the progress model stay.
void CCImageProcessor::resetChannel()
{
    std::lock_guard g(m_cs);
    link_.reset();
    m_channel.clearRun();
    m_channel.Completions.clear();
    engineRunning_ = false;
    changed_.notify_all();
}

// Writes the pending text; the writer is woken only for what the pipe did not take.
void CCImageProcessor::handInput()
{
    if (!link_ || pumpInput(*link_) != scanframe::EngineInput::Push::done)
        inputReady_.notify_all();
}

// Writes what the pipe takes of the pending texts.
scanframe::EngineInput::Push CCImageProcessor::pumpInput(scanframe::EngineLink& link)
{
    return link.pump(m_channel.strInput, m_channel.bInputPending, [this](const std::wstring& text) {
        // The texts may hold secrets (a scan password): only their size is traced.
        char size[64];
        std::snprintf(size, sizeof size, "(%zu characters)", text.size());
        traceText("LuaInp << ", plat::fromUtf8(size));
    });
}

// Writes what a caller handed over and the pipe did not take at once, then announces a flagged
// completion; a text that could not be written is tried again after a pause.
void CCImageProcessor::InputWriterProc(scanframe::EngineLink& link, const std::atomic<bool>& stop)
{
    using Push = scanframe::EngineInput::Push;
    while (!stop.load()) {
        Push result = Push::done;
        {
            std::lock_guard g(m_cs);
            if (link_.get() == &link)
                result = pumpInput(link);
        }
        if (result == Push::full) {
            scanframe::EngineInput::waitRoom(link.run->input(), static_cast<int>(kPauseMs));
        } else {
            // The pause ends early when a text is handed over.
            std::unique_lock g(m_cs);
            inputReady_.wait_for(g, std::chrono::milliseconds(kPauseMs), [&] {
                return stop.load() || endToAnnounce() ||
                       (result == Push::done && link_.get() == &link && m_channel.bInputPending &&
                        !m_channel.strInput.empty());
            });
        }
        AnnounceCompletion();
    }
}

// The output's handler, for whichever thread reads it.
scanframe::OutputReading::Handle CCImageProcessor::outputHandler()
{
    return [this](scanframe::EngineLink& link, const std::wstring& chunk, const std::atomic<bool>& stop) {
        takeOutput(link, chunk, stop);
    };
}

// Reads the output whenever no caller does.
void CCImageProcessor::OutputReaderProc(scanframe::EngineLink& link, const std::atomic<bool>& stop)
{
    reading_.pipeThread(link, stop, kPauseMs, outputHandler());
}

// Collects a chunk of the output and handles its complete lines.
void CCImageProcessor::takeOutput(scanframe::EngineLink& link, const std::wstring& chunk,
                                  const std::atomic<bool>& stop)
{
    traceText("LuaOut >> ", chunk);
    {
        std::lock_guard g(m_cs);
        m_channel.strOutput += chunk;
        ++handlingOutput_;
    }
    ProcessOutputLines(stop);
    bool announce = false;
    {
        std::lock_guard g(m_cs);
        --handlingOutput_;
        announce = endToAnnounce();
    }
    // Pollers look, and the writer tells of a run's end, once the lines of this chunk have been
    // handled; the writer is woken only for an end to tell (a run's end is flagged only while its
    // lines are handled), not at every reply of a run without events.
    changed_.notify_all();
    if (announce)
        inputReady_.notify_all();
}

// Reads the output here while waiting, else waits for the pipe threads' changes.
void CCImageProcessor::awaitOutput(std::chrono::steady_clock::time_point until)
{
    reading_.callerWait(m_cs, link_, changed_, until, outputHandler());
}

// Collects the error text; "Error:" in it fails a started run. It waits for bytes without the lock
// and reads them under it, so the announcement of a run's end, which takes what waits there under
// the lock, never finds them half taken.
void CCImageProcessor::ErrorReaderProc(scanframe::EngineLink& link, const std::atomic<bool>& stop)
{
    const unsigned lateMs = lateErrorsMs();
    while (!stop.load()) {
        if (!link.run->errors().waitReadable(static_cast<int>(kPauseMs)))
            continue;
        if (lateMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(lateMs));
        bool failed = false;
        bool ended = false;
        {
            std::lock_guard g(m_cs);
            std::wstring chunk = link.errors.pass(0);
            if (!chunk.empty())
                failed = appendErrors(chunk);
            else
                ended = link.errors.lastBytes().empty() && link.run->errors().waitReadable(0);
        }
        if (failed)
            FlagCompletion(E_FAIL);
        // The stream's end or an error stays readable: the pause is kept all the same.
        if (ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
    }
}

// Appends error text the engine wrote (m_cs held); whether it fails a started run.
bool CCImageProcessor::appendErrors(const std::wstring& chunk)
{
    m_channel.strError += chunk;
    m_channel.bErrorReceived = true;
    traceText("LuaErr >> ", chunk);
    return m_channel.bEventsActive && m_channel.strError.find(L"Error:") != std::wstring::npos;
}

// Takes the error text that waits on its pipe (m_cs held): the engine wrote it before the output
// just read, so it belongs to the run that output ends. Whether it fails a started run.
bool CCImageProcessor::takeWaitingErrors()
{
    bool failed = false;
    if (link_)
        for (std::wstring chunk = link_->errors.pass(0); !chunk.empty(); chunk = link_->errors.pass(0))
            failed = appendErrors(chunk) || failed;
    return failed;
}

// Handles the complete lines from the search position on, each once.
void CCImageProcessor::ProcessOutputLines(const std::atomic<bool>& stop)
{
    std::wstring text;
    std::size_t start;
    unsigned long epoch;
    {
        std::lock_guard g(m_cs);
        start = std::min(m_channel.nSearchPos, m_channel.strOutput.size());
        text = m_channel.strOutput.substr(start);
        epoch = m_channel.outputEpoch;
    }
    for (const OutputLines::Line& line : OutputLines::split(text)) {
        if (stop.load())
            return;
        bool goOn = HandleOutputLine(line.text, epoch);
        std::lock_guard g(m_cs);
        // Text emptied meanwhile: these lines belong to a run that has ended.
        if (!goOn || stop.load() || m_channel.outputEpoch != epoch)
            return;
        if (start + line.end < m_channel.strOutput.size())
            m_channel.nSearchPos = start + line.end;
    }
}

// Classifies one line and acts on it; false to look at it again later.
bool CCImageProcessor::HandleOutputLine(const std::wstring& line, unsigned long epoch)
{
    OutputLines::Match match;
    bool active;
    {
        std::lock_guard g(m_cs);
        const EngineChannel& c = m_channel;
        match = OutputLines::classify(line, c.Completions, c.MessagePrefixes, c.ProgressPrefixes);
        active = c.bEventsActive;
    }
    switch (match.kind) {
    case OutputLines::Kind::none:
        return true;
    case OutputLines::Kind::marker:
        HandleMarkerLine(line);
        return true;
    case OutputLines::Kind::message: {
        std::wstring text;
        if (OutputLines::messageText(line, text))
            events_.fire(DISPID_MESSAGE, {VARIANT(match.candidate), VARIANT(text)});
        return true;
    }
    case OutputLines::Kind::progress: {
        if (line.find(L":%") == std::wstring::npos)
            return true;
        double x = m_progress.PercentOfLine(line);
        if (active && x >= 0 && x <= 100)
            events_.fire(DISPID_PROGRESS, {VARIANT(x), VARIANT(line)});
        int n = 0;
        if (OutputLines::previewNumber(line, n)) {
            wchar_t file[32];
            std::swprintf(file, 32, L"prev_%i.jpg", n);
            events_.fire(DISPID_PREVIEW, {VARIANT(LONG(n)), VARIANT(file)});
        }
        return true;
    }
    case OutputLines::Kind::completion:
        break;
    }
    if (!match.report)
        return true;
    LONG done = 0;
    HRESULT hr = IsCompleted(&done);
    if (hr == E_PENDING)
        return false;
    if (done != 1)
        return true;
    bool empty;
    {
        std::lock_guard g(m_cs);
        EngineChannel& c = m_channel;
        // The output was emptied meanwhile: the report belongs to a run that has ended.
        if (c.outputEpoch != epoch)
            return true;
        std::erase(c.Completions, match.candidate);
        empty = c.Completions.empty();
        if (hr != S_OK && !c.failed)
            c.failed = hr;
        if (empty)
            c.last = hr;
        active = c.bEventsActive;
    }
    if (active && (hr != S_OK || empty))
        FlagCompletion(hr, true);
    return true;
}

// "@" lines: the progress model and the progress prefixes.
void CCImageProcessor::HandleMarkerLine(const std::wstring& line)
{
    ProgressStack::MarkerEffect effect = m_progress.HandleMarkerLine(line);
    if (effect.clearPrefixes || effect.addPrefix) {
        std::lock_guard g(m_cs);
        if (effect.clearPrefixes)
            m_channel.ProgressPrefixes.clear();
        if (effect.addPrefix)
            m_channel.ProgressPrefixes.push_back(*effect.addPrefix);
    }
    // Percentages outside 0..100 are not reported.
    if (effect.percent && *effect.percent >= 0 && *effect.percent <= 100)
        events_.fire(DISPID_PROGRESS, {VARIANT(*effect.percent), VARIANT(line)});
}
