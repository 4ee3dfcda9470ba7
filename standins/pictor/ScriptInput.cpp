// Gathering the engine's input into texts on a reader thread.
#include "ScriptInput.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace pictor {
namespace {

// How long an incomplete chunk waits for the rest before it runs as it is.
constexpr int kRestWaitMs = 1000;

// Appends one read; false at the end of the input or on an error.
bool readInto(int fd, std::string& out)
{
    char buf[65536];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0)
        return false;
    out.append(buf, static_cast<std::size_t>(n));
    return true;
}

} // namespace

// Keeps the descriptor and the two callbacks.
ScriptInput::ScriptInput(int fd, std::function<bool(const std::string&)> complete,
                         std::function<void(std::uint64_t)> cancel)
    : fd_(fd), complete_(std::move(complete)), cancel_(std::move(cancel))
{
    if (::pipe2(wake_, O_CLOEXEC) != 0)
        wake_[0] = wake_[1] = -1;
}

// Wakes the reader and waits for it: it may still be reading when an exit text ends the program.
ScriptInput::~ScriptInput()
{
    if (reader_.joinable()) {
        stopping_ = true;
        const char byte = 0;
        if (wake_[1] < 0 || ::write(wake_[1], &byte, 1) != 1)
            reader_.detach();
        else
            reader_.join();
    }
    for (int end : wake_)
        if (end >= 0)
            ::close(end);
}

// Whether bytes wait on the input within timeoutMs (-1: until they come); false once the input
// is being given up.
bool ScriptInput::readable(int timeoutMs)
{
    pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
        int n = ::poll(p, wake_[0] < 0 ? 1 : 2, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 && !stopping_ && (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }
}

// Starts the reader thread.
void ScriptInput::start()
{
    reader_ = std::thread([this] { readLoop(); });
}

// Waits for the next text.
ScriptInput::Text ScriptInput::next()
{
    std::unique_lock g(lock_);
    ready_.wait(g, [this] { return !queue_.empty(); });
    Text t = std::move(queue_.front());
    queue_.pop_front();
    return t;
}

// Gathers reads until the pipe is empty and the chunk is complete, then hands the text on.
void ScriptInput::readLoop()
{
    bool end = false;
    while (!end) {
        std::string gathered;
        end = !readable(-1) || !readInto(fd_, gathered);
        while (!end) {
            while (!end && readable(0))
                end = !readInto(fd_, gathered);
            if (end || split(gathered).script.empty() || complete_(split(gathered).script) ||
                !readable(kRestWaitMs))
                break;
        }
        if (stopping_)
            return;
        if (!gathered.empty())
            take(std::move(gathered));
    }
    push(Text::Kind::exit, {});
}

// Splits what was gathered into the control texts before a script, the script and those after it.
ScriptInput::Parts ScriptInput::split(std::string gathered)
{
    Parts parts;
    for (;;) {
        if (gathered.starts_with("cancel\n") || gathered.starts_with("exit\n")) {
            std::size_t n = gathered.find('\n') + 1;
            parts.before.push_back(gathered.substr(0, n));
            gathered.erase(0, n);
        } else
            break;
    }
    for (;;) {
        if (gathered.ends_with("\ncancel\n") || gathered.ends_with("\nexit\n")) {
            std::size_t n = gathered.size() - gathered.rfind('\n', gathered.size() - 2) - 1;
            parts.after.insert(parts.after.begin(), gathered.substr(gathered.size() - n));
            gathered.resize(gathered.size() - n);
        } else
            break;
    }
    parts.script = std::move(gathered);
    return parts;
}

// Queues the script and applies the control texts around it in order.
void ScriptInput::take(std::string gathered)
{
    Parts parts = split(std::move(gathered));
    auto control = [this](const std::string& text) {
        if (text == "cancel\n")
            cancel_(lastId_);
        else
            push(Text::Kind::exit, {});
    };
    for (const std::string& text : parts.before)
        control(text);
    if (!parts.script.empty())
        push(Text::Kind::script, std::move(parts.script));
    for (const std::string& text : parts.after)
        control(text);
}

// Queues one text under the next id.
void ScriptInput::push(Text::Kind kind, std::string body)
{
    std::lock_guard g(lock_);
    queue_.push_back({kind, std::move(body), ++lastId_});
    ready_.notify_one();
}

} // namespace pictor
