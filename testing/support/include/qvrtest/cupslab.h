// A private CUPS scheduler for a test: its own configuration and state folders under the test's
// home, the test's loopback address and a free port (or the standard port 631 on that address),
// stopped by its process id. Printers are added with lpadmin -h, with a PPD file or as raw queues;
// the suite reaches the scheduler through CUPS_SERVER, and CUPS_SERVERROOT names its ServerRoot.
// The backends keep each job's bytes and title (jobs()).
//
//   qvrtest::CupsLab lab(FIXTURES "/calder.ppd");   // the PPD of every add() that names none
//   ASSERT_TRUE(lab.started()) << lab.log();
//   ASSERT_TRUE(lab.add("net9", "socket://192.168.0.9"));
//   ASSERT_TRUE(lab.add("other", "socket://192.168.0.11", "generic.ppd"));  // beside the default
#pragma once

#include "qvrtest/child.h"
#include "qvrtest/loopback.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qvrtest {

class CupsLab {
public:
    struct Options {
        // The PPD file of an add() that names none; empty: raw queues.
        std::filesystem::path defaultPpd;
        // Listen on port 631 of the lab's own loopback address, as a print server does.
        bool standardPort = false;
        // The fax queue's filter (rastertocdrfax) and backend (cdrfax), with cups-filters' PDF
        // filters (and those of text, PostScript and pictures to PDF) before them; empty: none. The scheduler's programs then reach the test's home
        // (it is opened for traversal) and get its machine folders.
        std::filesystem::path faxFilter;
        std::filesystem::path faxBackend;
        // The same for fax programs the test puts into ServerBin itself (serverRoot() / "bin"), as
        // an installed suite's set-up links its own there.
        bool faxPrograms = false;
        // The suite reaches the scheduler on its local socket, as an installed system's clients
        // do, rather than on its address and port.
        bool localServer = false;

        // A lab of fax queues: the fax PPD for an add() that names none, the fax filter and backend.
        static Options fax(std::filesystem::path ppd, std::filesystem::path filter,
                           std::filesystem::path backend)
        {
            Options o;
            o.defaultPpd = std::move(ppd);
            o.faxFilter = std::move(filter);
            o.faxBackend = std::move(backend);
            return o;
        }
    };

    CupsLab() : CupsLab(Options{}) {}
    explicit CupsLab(const std::filesystem::path& defaultPpd)
        : CupsLab(Options{defaultPpd, false, {}, {}, false, false})
    {
    }
    explicit CupsLab(Options options);
    ~CupsLab();
    CupsLab(const CupsLab&) = delete;
    CupsLab& operator=(const CupsLab&) = delete;

    bool started() const { return started_; }
    // The scheduler's error log.
    std::string log() const;
    // "address:port" of the scheduler; its local socket for a lab with localServer, and for one
    // with the fax programs, where it verifies who asks (the fax queue's policy is every queue's
    // there).
    const std::string& server() const { return server_; }
    // Its loopback address.
    const std::string& address() const { return address_.ip(); }
    // Its ServerRoot (cupsd.conf, snmp.conf, ...).
    const std::filesystem::path& serverRoot() const { return dir_; }

    // Adds an enabled printer; `ppd` is a path, a file name beside the default PPD, or empty for the
    // default. True when lpadmin succeeded.
    bool add(const std::string& name, const std::string& uri, const std::string& ppd = {});
    bool remove(const std::string& name);
    bool setDefault(const std::string& name);
    // Stops a queue (cupsdisable), or starts it again.
    bool stop(const std::string& name);
    bool resume(const std::string& name);
    // A job a backend took: its id, its title and the bytes it was given.
    struct Job {
        int id = 0;
        std::string title;
        std::string bytes;
    };
    // The jobs the printer's backend has finished taking, in the order of their ids.
    std::vector<Job> jobs(const std::string& printer) const;
    // Stops the scheduler as a service manager does (SIGTERM: the jobs under way stop and stay
    // queued, to be printed again) and starts it again where it was; true when it listens again.
    bool restart();
    // Runs lpadmin with these arguments against the lab's scheduler.
    bool lpadmin(std::vector<std::string> args);
    // Prints with lp and these arguments against the lab's scheduler: the new job's id (lpAt).
    int lp(std::vector<std::string> args) const;

private:
    bool waitListening();

    Options options_;
    qvrtest::LoopbackAddress address_;
    std::filesystem::path dir_;
    std::uint16_t port_ = 0;
    std::string server_;
    std::filesystem::path program_;
    std::vector<std::string> args_;
    qvrtest::Child cupsd_;
    bool started_ = false;
};

// Prints with lp and these arguments against the scheduler at `server` ("address:port" or its
// socket): the new job's id, 0 when lp failed. lp answers in C conventions, so its answer reads the
// same under any locale.
int lpAt(const std::string& server, std::vector<std::string> args);

} // namespace qvrtest
