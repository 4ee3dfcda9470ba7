// The job records byte for byte, and what the frame does with the records and messages of the
// language monitor, the job watch, a second instance and the status monitor.
#include "JobLab.h"
#include "JobRecords.h"

#include "plat/pipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using oldwatch::CMainFrame;
using oldwatch::LMJobRecord;
using owtest::JobLab;
using owtest::RecordingWindow;
using owtest::serveUntil;

namespace {

std::string bytesOf(const void* data, std::size_t size)
{
    return std::string(static_cast<const char*>(data), size);
}

std::uint32_t u32At(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// What the status monitor sends the manager's window, found over the window bus.
plat::LRESULT toManager(UINT message, plat::WPARAM wParam = 0, plat::LPARAM lParam = 0)
{
    return plat::bus::sendTo(plat::bus::findWindow(L"VeltorMgrTest", L"VeltorMgrTest"), message, wParam,
                             lParam);
}

} // namespace

TEST(JobRecords, FieldsLieWhereTheMonitorsReadThem)
{
    LMJobRecord r = owtest::jobRecord(L"a-net", L"IP_10.0.0.5", 0x01020304);
    const std::string b = bytesOf(&r, sizeof r);
    EXPECT_EQ(b.size(), 1968u);
    EXPECT_EQ(u32At(b, 0), 0x01020304u);
    EXPECT_EQ(u32At(b, 4), 0x01020305u);
    EXPECT_EQ(RecordingWindow::field(b, 8 / 2, 125), L"a-net");
    EXPECT_EQ(RecordingWindow::field(b, 258 / 2, 128), L"IP_10.0.0.5");
    EXPECT_EQ(RecordingWindow::field(b, 514 / 2, 256), L"report.pdf");
    EXPECT_EQ(RecordingWindow::field(b, 1026 / 2, 125), L"LM");
    EXPECT_EQ(RecordingWindow::field(b, 1276 / 2, 125), L"x");

    // A field keeps n - 1 characters and its terminator.
    oldwatch::SetField(r.printerName, std::wstring(300, L'p'));
    EXPECT_EQ(oldwatch::FieldText(r.printerName), std::wstring(124, L'p'));
    EXPECT_EQ(r.printerName[124], 0);

    // The long name counts from 125 characters on.
    const struct {
        std::size_t length;
        bool longUsed;
    } names[] = {{0, false}, {124, false}, {125, true}, {220, true}};
    for (const auto& n : names) {
        LMJobRecord x = owtest::jobRecord(L"short", L"P", 1, std::wstring(n.length, L'L'));
        EXPECT_EQ(oldwatch::PrinterNameOf(x), n.longUsed ? std::wstring(n.length, L'L') : L"short")
            << n.length;
    }

    // The 8-bit record: the wide texts converted and cut to their fields.
    oldwatch::SMJobRecordW w{};
    oldwatch::SetField(w.printerName, L"Büro");
    oldwatch::SetField(w.documentName, std::wstring(255, L'd'));
    oldwatch::SMJobRecordA a{};
    oldwatch::FillAnsiTexts(w, a);
    EXPECT_STREQ(a.printerName, "B\xc3\xbcro");
    EXPECT_EQ(std::strlen(a.documentName), 255u);
    oldwatch::SetField(w.printerName, std::wstring(123, L'p') + L"ü");
    oldwatch::FillAnsiTexts(w, a);
    EXPECT_EQ(std::strlen(a.printerName), 123u) << "no character cut in two";

    // A short record is read into a zeroed one; the service pipe's fields end at their last unit.
    const LMJobRecord part = oldwatch::ReadJobRecord(&r, 10);
    EXPECT_EQ(part.jobId, 0x01020304u);
    EXPECT_EQ(part.printerName[0], u'p');
    EXPECT_EQ(part.printerName[1], 0);
    std::string pipe(1527, 'A');
    const LMJobRecord service = oldwatch::ReadServiceRecord(pipe.data(), pipe.size());
    EXPECT_EQ(oldwatch::FieldText(service.extra).size(), 124u);
    EXPECT_EQ(oldwatch::FieldText(service.longPrinterName), L"");
}

// A monitored job's record starts the model's status monitor with "/jobin" and hands it the job;
// the job end, the status reports and the icon's position follow.
TEST(JobRecords, TheMonitorsRecordsAndMessages)
{
    JobLab j;
    ASSERT_TRUE(j.ok) << j.cups.log();
    auto m = j.start();
    ASSERT_TRUE(m->started);
    CMainFrame& frame = *m->app.MainFrame();
    RecordingWindow monitor(L"AB100SM");
    ASSERT_TRUE(monitor.published);

    const LMJobRecord job = owtest::jobRecord(L"b-net", L"IP_10.0.0.6");
    EXPECT_EQ(owtest::copyData(frame, oldwatch::kRecordJobStart, &job, sizeof job), TRUE);
    ASSERT_TRUE(serveUntil([&] { return monitor.got.size() >= 2; }));
    EXPECT_EQ(oldwatch::gDefPrnMgr.GetDefaultPrinterName(), L"b-net") << "the record's printer is chosen";
    const auto starts = j.launches.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, "SMPath");
    EXPECT_EQ(starts[0].args, std::vector<std::string>{"/jobin"});
    ASSERT_EQ(monitor.got[0].kind, oldwatch::kRecordJobStart);
    ASSERT_EQ(monitor.got[0].bytes.size(), 996u);
    EXPECT_EQ(std::string(monitor.got[0].bytes.c_str() + 16), "b-net");
    EXPECT_EQ(u32At(monitor.got[0].bytes, 8), 1000u) << "the icon's position";
    ASSERT_EQ(monitor.got[1].kind, oldwatch::kRecordJobStartWide);
    const std::string& w = monitor.got[1].bytes;
    ASSERT_EQ(w.size(), 1976u);
    EXPECT_EQ(u32At(w, 0), 7u);
    EXPECT_EQ(u32At(w, 12), 700u);
    EXPECT_EQ(RecordingWindow::field(w, 16 / 2, 125), L"b-net");
    EXPECT_EQ(RecordingWindow::field(w, 266 / 2, 128), L"IP_10.0.0.6");
    EXPECT_EQ(RecordingWindow::field(w, 522 / 2, 256), L"report.pdf");
    EXPECT_EQ(RecordingWindow::field(w, 1534 / 2, 221), L"b-net");
    EXPECT_EQ(frame.CurrentRunningPrinter(), L"b-net");
    EXPECT_EQ(oldwatch::ReadRegString(HKEY_LOCAL_MACHINE, owtest::kProductKey, L"Default", 255), L"b-net");
    EXPECT_EQ(m->record->tooltip, L"b-net");

    // The job's end: the first 1476 bytes with the notification area's corner.
    toManager(oldwatch::kMsgJobEnd);
    ASSERT_TRUE(serveUntil([&] { return monitor.got.size() >= 3; }));
    EXPECT_EQ(monitor.got[2].kind, oldwatch::kRecordJobEnd);
    EXPECT_EQ(monitor.got[2].bytes.size(), 1476u);

    // Status reports set the icon; the end clears the running printer.
    toManager(oldwatch::kMsgMonitorStatus, 4, 1);
    EXPECT_EQ(frame.MonitorStatus(), 4);
    EXPECT_TRUE(frame.MonitorPrinting());
    EXPECT_EQ(m->record->iconType, -1) << "status-monitor mode keeps its icon";

    // A model request for another model while the monitor is busy: the message, nothing else.
    const std::u16string other = u"CD-300";
    EXPECT_EQ(owtest::copyData(frame, oldwatch::COldwatchApp::kRecordModel, other.data(),
                               static_cast<DWORD>(other.size() * 2)),
              TRUE);
    EXPECT_EQ(j.messages, std::vector<std::string>{"Other printer"});
    EXPECT_EQ(oldwatch::gDefPrnMgr.GetDefaultPrinterName(), L"b-net");

    toManager(oldwatch::kMsgMonitorFinished);
    EXPECT_EQ(frame.MonitorStatus(), 0);
    EXPECT_FALSE(frame.MonitorPrinting());
    EXPECT_EQ(frame.CurrentRunningPrinter(), L"");

    // The icon's position: posted to the class the monitor announced, then sent to the registry's.
    RecordingWindow announced(L"AnnouncedSM");
    const std::u16string cls = u"AnnouncedSM";
    EXPECT_EQ(plat::bus::copyDataTo(plat::bus::findWindow(L"VeltorMgrTest", L"VeltorMgrTest"),
                                    oldwatch::kRecordMonitorClass, cls.data(),
                                    static_cast<DWORD>(cls.size() * 2)),
              TRUE);
    toManager(oldwatch::kMsgCalcTray);
    ASSERT_TRUE(serveUntil([&] { return !announced.got.empty(); }));
    EXPECT_EQ(announced.got[0].message, oldwatch::kMsgTrayResponse);
    EXPECT_EQ(announced.got[0].wParam, 1000u);
    const std::size_t before = monitor.got.size();
    toManager(oldwatch::kMsgCalcTray);
    ASSERT_TRUE(serveUntil([&] { return monitor.got.size() > before; }));
    EXPECT_EQ(monitor.got.back().message, oldwatch::kMsgTrayResponse);
    EXPECT_EQ(announced.got.size(), 1u);
    EXPECT_EQ(owtest::copyData(frame, oldwatch::kRecordPing, nullptr, 0), TRUE);
    EXPECT_EQ(owtest::copyData(frame, oldwatch::kRecordJobStart, nullptr, 0), TRUE) << "an empty record";
}

// In its own job detection mode the manager takes only its job watch's records.
TEST(JobRecords, TheManagersOwnJobDetectionDropsTheLanguageMonitors)
{
    JobLab j("ManagerJobDetectMode=1\n");
    ASSERT_TRUE(j.ok) << j.cups.log();
    auto m = j.start();
    ASSERT_TRUE(m->started);
    ASSERT_EQ(oldwatch::gDataMgr.Values().ManagerJobDetectMode, 1);
    CMainFrame& frame = *m->app.MainFrame();
    RecordingWindow monitor(L"AB100SM");
    const LMJobRecord job = owtest::jobRecord(L"a-net", L"IP_10.0.0.5", 0);
    EXPECT_EQ(owtest::copyData(frame, oldwatch::kRecordJobStart, &job, sizeof job), FALSE);
    EXPECT_EQ(owtest::copyData(frame, oldwatch::kRecordJobStartWide, &job, sizeof job), FALSE);
    EXPECT_FALSE(serveUntil([&] { return !monitor.got.empty(); }, 1)) << "nothing posted";
    EXPECT_EQ(owtest::copyData(frame, oldwatch::kRecordJobSeen, &job, sizeof job), TRUE);
    ASSERT_TRUE(serveUntil([&] { return monitor.got.size() >= 2; }));
    // The record of a job seen by the job watch registers the printer for the live update.
    EXPECT_EQ(oldwatch::ReadRegString(HKEY_CURRENT_USER, L"Software\\Veltor\\VeltorPrinterLiveUpdate\\FW",
                                      L"LastPrinter", 255),
              L"10.0.0.5");
    EXPECT_EQ(oldwatch::ReadRegString(HKEY_CURRENT_USER,
                                      L"Software\\Veltor\\VeltorPrinterLiveUpdate\\FW\\10.0.0.5",
                                      L"ModelName", 255),
              L"AB-100");
}

// The second instance's pipe: read until it gives a record, a pipe of another computer never.
TEST(JobRecords, TheServicePipe)
{
    JobLab j;
    ASSERT_TRUE(j.ok) << j.cups.log();
    auto m = j.start();
    ASSERT_TRUE(m->started);
    CMainFrame& frame = *m->app.MainFrame();
    RecordingWindow monitor(L"AB100SM");

    auto handOver = [&](const std::wstring& pipe) {
        std::u16string record(oldwatch::COldwatchApp::kHandOverUnits, u'\0');
        const std::u16string name = plat::toUtf16(pipe);
        std::copy(name.begin(), name.end(), record.begin());
        return owtest::copyData(frame, oldwatch::COldwatchApp::kRecordHandOver, record.data(),
                                static_cast<DWORD>(record.size() * 2));
    };
    EXPECT_EQ(handOver(L"\\\\host\\pipe\\x"), TRUE);
    EXPECT_TRUE(frame.ServicePipeTimerActive());
    ASSERT_TRUE(serveUntil([&] { return !frame.ServicePipeTimerActive(); })) << "refused, not tried again";

    const std::wstring name = L"\\\\.\\pipe\\owtest-lm-" + std::to_wstring(::getpid());
    plat::PipeListener listener;
    ASSERT_EQ(listener.listen(name), static_cast<DWORD>(ERROR_SUCCESS));
    std::atomic<bool> give{false}, stop{false};
    std::atomic<int> empties{0};
    LMJobRecord job = owtest::jobRecord(L"b-net", L"IP_10.0.0.6", 9);
    std::thread server([&] {
        while (!stop) {
            std::vector<plat::PollItem> items{{listener.fd()}};
            if (!plat::waitAny(items, 20))
                continue;
            plat::PipeConnection c;
            if (!listener.accept(c))
                continue;
            if (give)
                c.send(std::string(reinterpret_cast<const char*>(&job), oldwatch::kServiceRecordBytes), 1000);
            else if (c.send(std::string(), 1000) == ERROR_SUCCESS)
                ++empties;
        }
    });
    EXPECT_EQ(handOver(name), TRUE);
    EXPECT_TRUE(serveUntil([&] { return empties >= 2; })) << "asked again after an empty read";
    EXPECT_TRUE(frame.ServicePipeTimerActive());
    give = true;
    EXPECT_TRUE(serveUntil([&] { return monitor.got.size() >= 2; }));
    EXPECT_FALSE(frame.ServicePipeTimerActive());
    stop = true;
    server.join();
    EXPECT_EQ(frame.CurrentPrinter(), L"b-net");
    EXPECT_EQ(oldwatch::FieldText(frame.JobRecordW().documentName), L"report.pdf");
}
