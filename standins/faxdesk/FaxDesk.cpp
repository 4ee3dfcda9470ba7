// The fax library stand-in: the waiting job comes from the file QVR_FAXDESK_JOB names; its pages
// are stored on a thread of the library's own and announced to the registered window.
#include "faxdesk.h"
#include "JobFile.h"

#include <plat/msgwindow.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::mutex g_lock;
std::uintptr_t g_window = 0;

// The receiving thread; joined before a new one starts and when the library is unloaded.
struct Receiver {
    std::thread thread;
    ~Receiver()
    {
        if (thread.joinable())
            thread.join();
    }
} g_receiver;

// One line to the call log a test names in QVR_FAXDESK_LOG.
void record(const std::string& line)
{
    const char* path = std::getenv("QVR_FAXDESK_LOG");
    if (!path || !*path)
        return;
    std::lock_guard<std::mutex> lock(g_lock);
    std::ofstream(path, std::ios::app) << line << '\n';
}

std::string text(const char* s)
{
    return s ? std::string(s) : std::string("(null)");
}

// The job file's job; none without the variable or the file.
bool readJob(faxdesk::Job& job)
{
    const char* path = std::getenv("QVR_FAXDESK_JOB");
    if (!path || !*path)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    job = faxdesk::parseJob(all.str());
    return true;
}

// Whether the job is for the asked device.
bool forDevice(const faxdesk::Job& job, int number1, int number2, const char* address)
{
    if (job.device.empty())
        return true;
    if (address && *address)
        return job.device == address;
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", number2 & 0xFFFF, number1 & 0xFFFF);
    return job.device == ids;
}

// Stores the pages and their list, then tells the window.
void receive(faxdesk::Job job, fs::path folder, std::uintptr_t window)
{
    std::error_code ec;
    const fs::path pages = folder / "fax2pc";
    fs::create_directories(pages, ec);
    for (int n = 1; n <= job.pages; ++n) {
        const std::string file = (pages / faxdesk::pageFileName(n)).string();
        auto kind = job.kinds.find(n);
        const std::string k = kind == job.kinds.end() ? std::string() : kind->second;
        if (k == "damaged")
            faxdesk::writeDamagedPage(file, n, job.shape);
        else if (k == "huge")
            faxdesk::writeDeclaredPage(file, 1000000, 1000000);
        else if (k == "three")
            faxdesk::writeG4Pages(file, n, 3, job.shape);
        else
            faxdesk::writeG4Page(file, n, job.shape);
    }
    if (job.stallMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(job.stallMs));
        record("stall over");
    }
    if (!job.announce) {
        record("stalled " + std::to_string(job.pages));
        return;
    }
    std::ofstream(folder / "fax2pc.dat", std::ios::binary | std::ios::trunc) << faxdesk::pageList(job);
    record("stored " + std::to_string(job.pages));
    plat::postMessage(window, kFaxReceivedMessage, 0, 0);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int LogReport(const char* folder, const char* name)
{
    record("LogReport " + text(folder) + " " + text(name));
    return 1;
}

__attribute__((visibility("default"))) int SetMsgHandle(std::uintptr_t window)
{
    record("SetMsgHandle");
    std::lock_guard<std::mutex> lock(g_lock);
    g_window = window;
    return window != 0 ? 1 : 0;
}

__attribute__((visibility("default"))) int GetJobInfomation(int number1, int number2, const char* model,
                                                            const char* address, FaxJobInfo* info)
{
    record("GetJobInfomation " + std::to_string(number1) + " " + std::to_string(number2) + " " + text(model) +
           " " + text(address));
    faxdesk::Job job;
    if (!info || !readJob(job) || !job.waiting || !forDevice(job, number1, number2, address))
        return 0;
    faxdesk::fillRecord(job, *info);
    return 1;
}

__attribute__((visibility("default"))) int StartFax_ThreadMode(int number1, int number2, const char* model,
                                                               const char* address, const char* folder)
{
    record("StartFax_ThreadMode " + std::to_string(number1) + " " + std::to_string(number2) + " " +
           text(model) + " " + text(address) + " " + text(folder));
    faxdesk::Job job;
    if (!folder || !*folder || !readJob(job))
        return 0;
    std::uintptr_t window;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        window = g_window;
    }
    if (g_receiver.thread.joinable())
        g_receiver.thread.join();
    g_receiver.thread = std::thread(receive, std::move(job), fs::path(folder), window);
    return 1;
}

} // extern "C"
