// A private CUPS scheduler for a test: its own configuration and state folders under the test's
// home, the test's loopback address and a free port, stopped by its process id. Printers are
// added with lpadmin -h and the fixture PPD files; the suite reaches it through CUPS_SERVER.
#pragma once

#include "qvrtest/child.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace sources {

class CupsLab {
public:
    CupsLab()
    {
        namespace fs = std::filesystem;
        dir_ = qvrtest::currentHome().root() / "cups";
        for (const char* sub : {"state", "cache", "spool", "tmp", "ppd", "bin/backend", "bin/filter"})
            fs::create_directories(dir_ / sub);
        // Backends of every scheme the tests use: the scheduler only checks that they exist.
        for (const char* b : {"usb", "socket", "lpd", "ipp", "ipps", "http", "dnssd"}) {
            fs::path f = dir_ / "bin/backend" / b;
            std::ofstream(f) << "#!/bin/sh\nexit 0\n";
            ::chmod(f.c_str(), 0755);
        }
        for (const char* d : {"", "bin", "bin/backend", "bin/filter"})
            ::chmod((dir_ / d).c_str(), 0755);
        port_ = qvrtest::freePort(address_.ip());
        server_ = address_.ip() + ":" + std::to_string(port_);
        std::ofstream(dir_ / "cupsd.conf")
            << "Listen " << server_ << "\n"
            << "LogLevel warn\nBrowsing No\nBrowseLocalProtocols none\n"
               "WebInterface No\nDefaultAuthType None\nDefaultPolicy open\n"
               "<Policy open>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n"
               "<Location />\nOrder allow,deny\nAllow all\n</Location>\n";
        const std::string d = dir_.string();
        std::ofstream(dir_ / "cups-files.conf")
            << "ServerRoot " << d << "\nStateDir " << d << "/state\nCacheDir " << d << "/cache\nRequestRoot "
            << d << "/spool\nTempDir " << d << "/tmp\nServerBin " << d << "/bin\nErrorLog " << d
            << "/error_log\nAccessLog " << d << "/access_log\nPageLog " << d
            << "/page_log\nFileDevice Yes\nSandboxing Relaxed\n";
        started_ = cupsd_.start("/usr/sbin/cupsd", {"-f", "-c", (dir_ / "cupsd.conf").string(), "-s",
                                                    (dir_ / "cups-files.conf").string()});
        if (started_)
            started_ = waitListening();
        ::setenv("CUPS_SERVER", server_.c_str(), 1);
        cupsSetServer(server_.c_str());
    }
    ~CupsLab()
    {
        cupsd_.kill();
        cupsSetServer(nullptr);
        ::unsetenv("CUPS_SERVER");
    }
    CupsLab(const CupsLab&) = delete;
    CupsLab& operator=(const CupsLab&) = delete;

    bool started() const { return started_; }
    std::string log() const
    {
        std::ifstream in(dir_ / "error_log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Adds an enabled printer with the fixture PPD; true when lpadmin succeeded.
    bool add(const std::string& name, const std::string& uri, const std::string& ppd = "calder.ppd")
    {
        return lpadmin(
            {"-p", name, "-E", "-v", uri, "-P", std::string(DEVICELIST_SPOOLER_FIXTURES) + "/" + ppd});
    }
    bool remove(const std::string& name) { return lpadmin({"-x", name}); }
    bool setDefault(const std::string& name) { return lpadmin({"-d", name}); }

private:
    bool lpadmin(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"-h", server_});
        return qvrtest::runChild("/usr/sbin/lpadmin", args, {}, 20000).exitCode == 0;
    }
    // Waits up to 10 s for the scheduler to accept connections.
    bool waitListening()
    {
        for (int i = 0; i < 200; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port_);
            ::inet_pton(AF_INET, address_.ip().c_str(), &a.sin_addr);
            const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(fd);
            if (ok)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    qvrtest::LoopbackAddress address_;
    std::filesystem::path dir_;
    std::uint16_t port_ = 0;
    std::string server_;
    qvrtest::Child cupsd_;
    bool started_ = false;
};

} // namespace sources
