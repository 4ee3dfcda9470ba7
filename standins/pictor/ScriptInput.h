// What arrives on the image engine's standard input, cut into texts: bytes are gathered until the
// pipe is empty and they form a complete chunk (or no more come for a while), so a script written
// in one go runs once, whole. "exit\n" and "cancel\n" standing before or after a script are
// control texts.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pictor {

class ScriptInput {
public:
    struct Text {
        enum class Kind { script, exit } kind;
        std::string body;
        std::uint64_t id;
    };
    // complete(text) tells whether a script text is complete; cancel(id) is called at once for a
    // "cancel\n", with the id of the latest script taken.
    ScriptInput(int fd, std::function<bool(const std::string&)> complete,
                std::function<void(std::uint64_t)> cancel);
    ~ScriptInput();
    ScriptInput(const ScriptInput&) = delete;
    ScriptInput& operator=(const ScriptInput&) = delete;

    // Starts reading on a thread of its own.
    void start();
    // The next text; an exit text at the end of the input.
    Text next();

private:
    struct Parts {
        std::vector<std::string> before;
        std::string script;
        std::vector<std::string> after;
    };
    static Parts split(std::string gathered);
    bool readable(int timeoutMs);
    void readLoop();
    // Takes the control texts off both ends of what was gathered and queues the rest.
    void take(std::string gathered);
    void push(Text::Kind kind, std::string body);

    int fd_;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::function<bool(const std::string&)> complete_;
    std::function<void(std::uint64_t)> cancel_;
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<Text> queue_;
    std::uint64_t lastId_ = 0;
    std::thread reader_;
};

} // namespace pictor
