// Writing to the engine's input without waiting, and reading its output in the waiting caller.
#include "frame/EngineLink.h"

#include "plat/text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <thread>
#include <vector>

namespace scanframe {

// Starts over with new bytes.
void EngineInput::begin(std::string bytes)
{
    bytes_ = std::move(bytes);
    sent_ = 0;
}

// Pieces of at most PIPE_BUF bytes; a piece the pipe has no room for is not written at all.
EngineInput::Push EngineInput::push(plat::Pipe& pipe)
{
    while (sent_ < bytes_.size()) {
        if (!pipe.isOpen()) {
            clear();
            return Push::failed;
        }
        std::size_t n = std::min<std::size_t>(PIPE_BUF, bytes_.size() - sent_);
        if (!pipe.write(std::string_view(bytes_).substr(sent_, n))) {
            if (errno == EAGAIN)
                return Push::full;
            clear();
            return Push::failed;
        }
        sent_ += n;
    }
    clear();
    return Push::done;
}

// Drops what is left.
void EngineInput::clear()
{
    bytes_.clear();
    sent_ = 0;
}

// Polls for room to write.
bool EngineInput::waitRoom(const plat::Pipe& pipe, int timeoutMs)
{
    std::vector<plat::PollItem> items{{pipe.fd(), true}};
    return plat::waitAny(items, timeoutMs);
}

// The text on its way first, then the pending one, until one does not go whole.
EngineInput::Push EngineLink::pump(std::wstring& text, bool& pending,
                                   const std::function<void(const std::wstring&)>& written)
{
    for (;;) {
        if (input.idle()) {
            if (!pending || text.empty())
                return EngineInput::Push::done;
            inputText = text;
            input.begin(plat::toUtf8(text));
        }
        EngineInput::Push result = input.push(run->input());
        if (result == EngineInput::Push::failed)
            inputText.clear();
        if (result != EngineInput::Push::done)
            return result;
        if (written)
            written(inputText);
        if (text == inputText) {
            text.clear();
            pending = false;
        }
        inputText.clear();
    }
}

// A chunk of the output, or its end.
bool OutputReading::take(EngineLink& link, const std::atomic<bool>& stop, const Handle& handle)
{
    std::wstring chunk = link.output.pass(0);
    if (chunk.empty())
        return !link.output.lastBytes().empty() || !link.run->output().waitReadable(0);
    handle(link, chunk, stop);
    return true;
}

// Waits for the thread that has the turn to end it.
bool OutputReading::takeTurn(std::chrono::steady_clock::time_point until)
{
    std::unique_lock g(lock_);
    if (busy_ && holder_ == std::this_thread::get_id())
        return false;
    if (!free_.wait_until(g, until, [this] { return !busy_; }))
        return false;
    busy_ = true;
    holder_ = std::this_thread::get_id();
    return true;
}

void OutputReading::endTurn()
{
    {
        std::lock_guard g(lock_);
        busy_ = false;
        holder_ = {};
    }
    free_.notify_all();
}

// Reads whenever no caller waits on the output; a caller's wait ends this thread's turn.
void OutputReading::pipeThread(EngineLink& link, const std::atomic<bool>& stop, unsigned pauseMs,
                               const Handle& handle)
{
    while (!stop.load()) {
        if (link.callerReads.load() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            continue;
        }
        if (!link.run->output().waitReadable(static_cast<int>(pauseMs)))
            continue;
        // A caller that began to wait meanwhile reads what came: taking the turn first would only
        // make it wait for this thread.
        if (link.callerReads.load() > 0)
            continue;
        if (!takeTurn(std::chrono::steady_clock::now() + std::chrono::milliseconds(pauseMs)))
            continue;
        bool ended = link.callerReads.load() == 0 && !take(link, stop, handle);
        endTurn();
        // The stream's end stays readable: the pause is kept all the same.
        if (ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
}

// Reads here when there is output to read, else waits for a change.
void OutputReading::callerWait(std::recursive_mutex& lock, const std::shared_ptr<EngineLink>& current,
                               std::condition_variable_any& changed,
                               std::chrono::steady_clock::time_point until, const Handle& handle)
{
    std::shared_ptr<EngineLink> link;
    {
        std::lock_guard g(lock);
        link = current;
    }
    if (readHere(link.get(), until, handle))
        return;
    std::unique_lock g(lock);
    changed.wait_until(g, until);
}

// Polls the output pipe until the time and handles what came.
bool OutputReading::readHere(EngineLink* link, std::chrono::steady_clock::time_point until,
                             const Handle& handle)
{
    if (!link || link->outputEnded.load())
        return false;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    bool waited = true;
    ++link->callerReads;
    if (link->run->output().waitReadable(static_cast<int>(std::max<std::int64_t>(0, left.count())))) {
        // The pipe thread may be handling a chunk it read: its turn ends first.
        if (takeTurn(until)) {
            if (!take(*link, link->ending, handle))
                link->outputEnded.store(true);
            endTurn();
        } else {
            // The time has come, or this thread reads already further up.
            std::lock_guard g(lock_);
            waited = !(busy_ && holder_ == std::this_thread::get_id());
        }
    }
    --link->callerReads;
    return waited && !link->outputEnded.load();
}

} // namespace scanframe
