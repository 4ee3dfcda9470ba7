#include "plat/pipe.h"
#include "plat/folders.h"
#include "plat/text.h"

#include "envguard.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/pipepeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A machine runtime folder of the test's own.
class RuntimeFolder {
public:
    RuntimeFolder()
    {
        std::string tmpl = (fs::temp_directory_path() / "pipe_named_XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
        env_.emplace("QVR_MACHINE_RUNTIME_DIR", path_.c_str());
    }
    ~RuntimeFolder()
    {
        env_.reset();
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    std::optional<plattest::EnvGuard> env_;
};

int listenAt(const fs::path& path)
{
    return qvrtest::bindSeqPacket(path);
}

// A peer answering every request with the text.
qvrtest::PipePeer::Answer answering(std::string text)
{
    return [text](const std::string&) { return std::optional<std::string>(text); };
}

TEST(NamedPipe, NamesMapToSocketsOfTheRuntimeFolderOnly)
{
    RuntimeFolder dir;
    EXPECT_EQ(plat::namedPipeSocket(L"\\\\.\\pipe\\CALDER Fax Server"), dir.path() / "CALDER Fax Server");
    EXPECT_EQ(plat::namedPipeSocket(L"\\\\.\\PIPE\\x"), dir.path() / "x");
    EXPECT_EQ(plat::namedPipeSocket(L"\\\\.\\pipe\\Local\\CALDER Fax Tray"), plat::runtimeDir() / "CALDER Fax Tray");
    EXPECT_TRUE(plat::namedPipeSocket(L"\\\\.\\pipe\\Local\\..").empty());
    for (const wchar_t* bad : {L"\\\\.\\pipe\\", L"\\\\.\\pipe\\..", L"\\\\.\\pipe\\.", L"\\\\.\\pipe\\a/b",
                               L"\\\\.\\pipe\\../x", L"\\\\host\\pipe\\x", L"x", L""}) {
        EXPECT_TRUE(plat::namedPipeSocket(bad).empty()) << plat::toUtf8(bad);
        std::string reply;
        EXPECT_EQ(plat::callNamedPipe(bad, "r", reply, 16, 1000), ERROR_INVALID_NAME);
    }
}

TEST(NamedPipe, OneMessageEachWay)
{
    RuntimeFolder dir;
    const std::string request(16384, 'q');
    qvrtest::PipePeer peer(dir.path() / "echo", answering("answer"));
    std::string reply = "stale";
    EXPECT_EQ(plat::callNamedPipe(L"\\\\.\\pipe\\echo", request, reply, 16384, 120'000), ERROR_SUCCESS);
    EXPECT_EQ(reply, "answer");
    EXPECT_EQ(peer.request(), request); // one message, whole
}

TEST(NamedPipe, LongerReplyKeepsItsFirstBytes)
{
    RuntimeFolder dir;
    qvrtest::PipePeer peer(dir.path() / "long", answering("0123456789"));
    std::string reply;
    EXPECT_EQ(plat::callNamedPipe(L"\\\\.\\pipe\\long", "r", reply, 4, 120'000), ERROR_MORE_DATA);
    EXPECT_EQ(reply, "0123");
}

TEST(NamedPipe, NoServerOrAClosedOneFails)
{
    RuntimeFolder dir;
    std::string reply;
    EXPECT_EQ(plat::callNamedPipe(L"\\\\.\\pipe\\nobody", "r", reply, 16, 120'000), ERROR_FILE_NOT_FOUND);
    // A socket file left behind with nobody listening.
    ::close(listenAt(dir.path() / "stale"));
    EXPECT_EQ(plat::callNamedPipe(L"\\\\.\\pipe\\stale", "r", reply, 16, 120'000), ERROR_FILE_NOT_FOUND);
    // A server that closes without a reply.
    {
        int fd = listenAt(dir.path() / "rude");
        ::listen(fd, 1);
        std::thread t([fd] {
            int c = ::accept4(fd, nullptr, nullptr, 0);
            char b[16];
            ::recv(c, b, sizeof b, 0);
            ::close(c);
        });
        EXPECT_EQ(plat::callNamedPipe(L"\\\\.\\pipe\\rude", "r", reply, 16, 120'000), ERROR_BROKEN_PIPE);
        t.join();
        ::close(fd);
    }
}

TEST(NamedPipe, SilentServerTimesOutOnTheProcessClock)
{
    RuntimeFolder dir;
    qvrtest::PipePeer peer(dir.path() / "silent", [](const std::string&) { return std::optional<std::string>(); });
    qvrtest::ScopedFakeClock clock;
    const std::uint64_t start = clock->nowMs();
    std::string reply;
    EXPECT_EQ(plat::callNamedPipe(L"\\\\.\\pipe\\silent", "r", reply, 16, 120'000), ERROR_SEM_TIMEOUT);
    EXPECT_GE(clock->nowMs() - start, 120'000u);
    EXPECT_LT(clock->nowMs() - start, 121'000u);
}

TEST(NamedPipe, ServerOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a server as another user";
    RuntimeFolder dir;
    const fs::path path = dir.path() / "foreign";
    int fd = listenAt(path);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The socket's credentials are taken when it starts listening.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0 || ::listen(fd, 4) != 0)
            ::_exit(1);
        char c = 1;
        if (::write(ready[1], &c, 1) != 1)
            ::_exit(1);
        int conn = ::accept(fd, nullptr, nullptr);
        char b[16];
        ::recv(conn, b, sizeof b, 0); // returns when the client goes
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    std::string reply;
    EXPECT_EQ(plat::callNamedPipe(L"\\\\.\\pipe\\foreign", "secret", reply, 16, 120'000), ERROR_ACCESS_DENIED);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(ready[0]);
    ::close(fd);
}

} // namespace

namespace {

TEST(NamedPipe, ListenerServesFirstInstanceOnlyAndReplacesADeadSocket)
{
    RuntimeFolder dir;
    // A socket left by a server that died.
    ::close(listenAt(dir.path() / "srv"));
    plat::PipeListener first;
    ASSERT_EQ(first.listen(L"\\\\.\\pipe\\srv"), ERROR_SUCCESS);
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / "srv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u); // every user may connect
    plat::PipeListener second;
    EXPECT_EQ(second.listen(L"\\\\.\\pipe\\srv"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(second.listen(L"\\\\host\\pipe\\srv"), ERROR_INVALID_NAME);

    // Messages keep their bounds both ways, the peer is known, a long one is cut and marked.
    plat::PipeConnection client;
    ASSERT_EQ(client.connect(L"\\\\.\\pipe\\srv", 1000), ERROR_SUCCESS);
    plat::PipeConnection served;
    ASSERT_TRUE(first.accept(served));
    plat::PipeConnection::Peer peer;
    ASSERT_TRUE(served.peer(peer));
    EXPECT_EQ(peer.uid, ::geteuid());
    EXPECT_EQ(peer.pid, ::getpid());
    EXPECT_EQ(client.send("one", 1000), ERROR_SUCCESS);
    EXPECT_EQ(client.send(std::string(20000, 'x'), 1000), ERROR_SUCCESS);
    ASSERT_TRUE(served.waitMessage(1000));
    char head[2] = {};
    EXPECT_EQ(served.peek(head, sizeof head), 3);
    EXPECT_EQ(std::string(head, 2), "on");
    std::string m;
    EXPECT_EQ(served.receive(m, 16384, 1000), ERROR_SUCCESS);
    EXPECT_EQ(m, "one");
    EXPECT_EQ(served.receive(m, 16384, 1000), ERROR_MORE_DATA);
    EXPECT_EQ(m.size(), 16384u);
    EXPECT_EQ(served.peek(head, sizeof head), 0); // nothing waits
    client.close();
    EXPECT_EQ(served.peek(head, sizeof head), -1); // the client went

    // Closing gives the name up.
    first.close();
    EXPECT_FALSE(fs::exists(dir.path() / "srv"));
    EXPECT_EQ(second.listen(L"\\\\.\\pipe\\srv"), ERROR_SUCCESS);
}

} // namespace

namespace {

// A wait on another thread ends at once when the connection is shut, as when its peer went.
TEST(NamedPipe, ShutdownEndsAWaitOnAnotherThread)
{
    RuntimeFolder dir;
    plat::PipeListener listener;
    ASSERT_EQ(listener.listen(L"\\\\.\\pipe\\held"), ERROR_SUCCESS);
    plat::PipeConnection client;
    ASSERT_EQ(client.connect(L"\\\\.\\pipe\\held", 1000), ERROR_SUCCESS);
    plat::PipeConnection served;
    ASSERT_TRUE(listener.accept(served));
    const auto start = std::chrono::steady_clock::now();
    std::thread waiter([&] {
        std::string m;
        EXPECT_EQ(client.receive(m, 100, 60000), ERROR_BROKEN_PIPE);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    client.shutdown();
    waiter.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(client.isOpen()) << "the descriptor stays the owner's to close";
    char head[2] = {};
    EXPECT_EQ(served.peek(head, sizeof head), -1) << "the server sees the client's end";
}

} // namespace
