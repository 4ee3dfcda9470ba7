// The background fetch of a USB device's picture: one job a port and run of the program, on the two
// workers of the program's shared I/O service; a job that got the picture reports its path through
// the program's completion (message 1026 to the screen's window).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "DeviceIO/DEV_INFO.h"

namespace VeltorFramework::Common {
class SThreadedIOService;
}

namespace OrderSupply {

// What a finished fetch calls with its picture's path, on the worker.
using PictureCompletion = std::function<void(const std::wstring& path)>;

class GetDevImgHandler {
public:
    // Open attempts of a fetch and the pause between two.
    static constexpr int kOpenAttempts = 6;
    static constexpr std::uint32_t kOpenPauseMs = 5000;
    // Workers of the shared service.
    static constexpr unsigned kWorkers = 2;

    explicit GetDevImgHandler(VeltorFramework::Common::SThreadedIOService& service);

    // Makes the completion the program's, and posts the job for the target and a copy of the
    // record. 1.
    int Start(const std::wstring& target, PictureCompletion completion, const DEV_INFO& record);

    // The program's shared service, made on first use.
    static VeltorFramework::Common::SThreadedIOService& Service();
    // The program's completion, which every fetch reports through.
    static void SetProgramCompletion(PictureCompletion completion);
    static PictureCompletion ProgramCompletion();
    // A fetch of the port's device into the target unless one was started for the port already
    // (main thread only): true when this call started one.
    static bool StartOnce(const std::wstring& port, const std::wstring& target, const DEV_INFO& record);
    // Stops the service: jobs under way end at their next wait, the workers are joined; a later
    // fetch starts it again. Forgets the ports fetched.
    static void StopFetches();

    // The job: find the printer's device, open it (6 attempts, 5 s apart), fetch the picture into
    // the target (kept only whole and a picture), close, and report the target to the completion.
    static void Fetch(VeltorFramework::Common::SThreadedIOService& service, const std::wstring& target,
                      const DEV_INFO& record, const PictureCompletion& completion);

private:
    VeltorFramework::Common::SThreadedIOService& service_;
    std::weak_ptr<void> job_;
};

} // namespace OrderSupply
