// A troubleshooting server for tests: devsim's HTTP side on a loopback address of its own,
// answering every request with the status and body the test sets, and keeping the requests.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devsim/device.h"
#include "plat/text.h"
#include "qvrtest/loopback.h"

namespace joblab {

// A server on the address whose answers the test sets; the requests it got.
struct TsServer {
    TsServer()
    {
        devsim::Options o = devsim::Options::at(addr.ip());
        o.rawPort = 0;
        dev = std::make_unique<devsim::Device>(devsim::parseDescription("<device model=\"TS\"/>", "."), o);
        dev->setHttpHook(
            [this](const devsim::HttpRecord& r, int& status, std::string& body, std::string& type) {
                std::lock_guard<std::mutex> l(lock);
                requests.push_back(r);
                status = answerStatus;
                body = answer;
                type = "text/xml";
                return true;
            });
        dev->start();
    }
    std::wstring host() const { return plat::fromUtf8(addr.ip()); }
    // The status and body of the next answers.
    void answerWith(int status, const std::string& body)
    {
        std::lock_guard<std::mutex> l(lock);
        answerStatus = status;
        answer = body;
    }
    // The requests so far.
    std::vector<devsim::HttpRecord> received()
    {
        std::lock_guard<std::mutex> l(lock);
        return requests;
    }
    qvrtest::LoopbackAddress addr;
    std::unique_ptr<devsim::Device> dev;
    std::mutex lock;
    std::vector<devsim::HttpRecord> requests;
    int answerStatus = 200;
    std::string answer;
};

} // namespace joblab
