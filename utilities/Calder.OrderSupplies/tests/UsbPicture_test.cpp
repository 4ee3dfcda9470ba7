// A USB device's picture fetched in the background: one fetch for two asks, the picture reported
// to the program's completion, the opens a device refuses tried again 5 s apart on the fake clock,
// and the picture transfer's header and bytes.
#include "ordersupply/GetDevImgHandler.h"
#include "ordersupply/QVRDeviceFileMgr.h"
#include "ordersupply/USBDevMon.h"

#include "SuppliesTestSupport.h"

#include "plat/path.h"
#include "qvrtest/fakeclock.h"
#include "veltor/SThreadedIOService.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using namespace supplies_test;
using namespace OrderSupply;

namespace {

// The completions a test's fetches reported.
struct Completions {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::wstring> paths;

    PictureCompletion callback()
    {
        return [this](const std::wstring& path) {
            std::lock_guard<std::mutex> hold(lock);
            paths.push_back(path);
            changed.notify_all();
        };
    }
    // Waits up to the seconds for the count.
    bool waitFor(std::size_t count, int seconds)
    {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(seconds), [&] { return paths.size() >= count; });
    }
};

// The picture requests the device took.
std::size_t pictureRequests(devsim::Device& device)
{
    const std::string request(reinterpret_cast<const char*>(USBDevMonEx::kPictureRequest), 16);
    std::size_t n = 0;
    for (const devsim::UsbRecord& r : device.records().usb())
        n += r.kind == devsim::UsbRecord::Kind::Write && r.data == request;
    return n;
}

// The record of the queue's device.
DEV_INFO usbRecord(UsbPrinter& usb, const std::wstring& queue)
{
    DEV_INFO d;
    d.printerName = queue;
    d.modelName = L"X200";
    d.portName = usb.port();
    d.connectionType = 1;
    return d;
}

class UsbPictures : public SuppliesHome {
protected:
    void TearDown() override
    {
        GetDevImgHandler::StopFetches();
        plat::setClock(nullptr);
        SuppliesHome::TearDown();
    }
};

} // namespace

TEST_F(UsbPictures, OneFetchForTwoAsks)
{
    UsbPrinter usb("x200pic");
    usb.description.usb.picture = readFile(QVR_DEVSIM_FIXTURES "/printer.png");
    ASSERT_TRUE(usb.start());
    Completions done;
    GetDevImgHandler::SetProgramCompletion(done.callback());
    QVRDeviceFileMgr files;
    files.Initialize(usbRecord(usb, L"x200pic"));
    const fs::path picture = dataFolder() / "IMG_DB" / (plat::toUtf8(usb.port()) + ".gif");
    // Both asks answer the picture's path at once, before it is there.
    EXPECT_EQ(plat::toPath(files.GetDeviceImageFile()), picture);
    EXPECT_EQ(plat::toPath(files.GetDeviceImageFile()), picture);
    ASSERT_TRUE(done.waitFor(1, 20));
    EXPECT_EQ(done.paths, std::vector<std::wstring>{plat::fromUtf8(picture.string())});
    EXPECT_EQ(readFile(picture), usb.description.usb.picture);
    EXPECT_EQ(pictureRequests(usb.device()), 1u);
    // Later asks of the run start no fetch; the small picture is answered.
    EXPECT_EQ(plat::toPath(files.GetDeviceImageFile()), picture);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(pictureRequests(usb.device()), 1u);
    EXPECT_EQ(done.paths.size(), 1u);
}

TEST_F(UsbPictures, OpensThatFailAreTriedAgainFiveSecondsApart)
{
    UsbPrinter usb("x200wait");
    usb.description.usb.picture = readFile(QVR_DEVSIM_FIXTURES "/printer.png");
    ASSERT_TRUE(usb.start());
    auto clock = std::make_shared<qvrtest::FakeClock>();
    plat::setClock(clock);
    const fs::path target = dataFolder() / "IMG_DB" / "wait.gif";
    // Another user of the device holds the lock of its node: every open waits the device manager's
    // 10 s for it and fails. Six attempts, five pauses of 5 s between them, and no report.
    const std::string node = usb.device().usbSocket().string() + ".lock";
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held);
        const int port = held ? ::open(node.c_str(), O_RDWR | O_CLOEXEC) : -1;
        if (held) {
            ASSERT_EQ(::flock(port, LOCK_EX | LOCK_NB), 0) << node;
        }
        const std::uint64_t start = clock->nowMs();
        VeltorFramework::Common::SThreadedIOService service(1);
        Completions done;
        std::thread fetch([&] {
            GetDevImgHandler::Fetch(service, plat::fromUtf8(target.string()), usbRecord(usb, L"x200wait"),
                                    done.callback());
        });
        fetch.join();
        EXPECT_EQ(done.paths.size(), held ? 0u : 1u);
        EXPECT_EQ(fs::exists(target), !held);
        EXPECT_EQ(clock->nowMs() - start, held ? 6 * 10000u + 5 * GetDevImgHandler::kOpenPauseMs : 0u);
        if (held)
            ::close(port);
    }
}

TEST(UsbPictureTransfer, HeaderAndBytes)
{
    auto header = [](std::uint32_t length) {
        std::string h(16, '\0');
        h[0] = '\x1B';
        for (int i = 0; i < 4; ++i)
            h[12 + i] = static_cast<char>(length >> (24 - 8 * i) & 0xFF);
        return h;
    };
    struct Case {
        const char* name;
        std::vector<std::string> replies; // one a read; an empty one fails the read
        bool whole;
        std::string picture;
    } cases[] = {
        {"one read", {header(5), "GIF89"}, true, "GIF89"},
        {"in pieces", {header(5), "GI", "F89"}, true, "GIF89"},
        {"short", {header(5), "GIF"}, false, ""},
        {"no picture", {header(0)}, true, ""},
        {"largest", {header(100000), std::string(100000, 'p')}, true, std::string(100000, 'p')},
        {"too large", {header(100001), std::string(100001, 'p')}, false, ""},
        {"cut header", {std::string(10, '\0')}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t next = 0;
        std::string written;
        std::string picture;
        const bool whole = ReadPrinterPicture(
            [&](const std::uint8_t* data, std::uint32_t length) {
                written.assign(reinterpret_cast<const char*>(data), length);
                return true;
            },
            [&](std::uint8_t* buffer, std::uint32_t length, std::uint32_t& count) {
                count = 0;
                if (next >= c.replies.size() || c.replies[next].empty())
                    return false;
                const std::string& r = c.replies[next++];
                count = static_cast<std::uint32_t>(std::min<std::size_t>(r.size(), length));
                std::memcpy(buffer, r.data(), count);
                return true;
            },
            picture);
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(picture, c.picture);
        EXPECT_EQ(written, std::string(reinterpret_cast<const char*>(USBDevMonEx::kPictureRequest), 16));
    }
}
