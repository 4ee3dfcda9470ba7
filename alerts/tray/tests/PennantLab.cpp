#include "PennantLab.h"

#include "TrayTestHome.h"
#include "plat/process.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace traytest {

// Icon, menu with items of every kind, and the common entry.
std::string DefaultTrayXml()
{
    return R"(<Pennant>
  <Icon id="7" index="2" taskid="0" path="pennant.png" tooltip="oem.properties.product_title"/>
  <Menu taskid="0">
    <item id="1" type="app" name="Main" apppath="Main.exe" action="open" visible="1" state="3" addtotop="TRUE"/>
    <item id="2" name="Order" apppath="%QVR_TRAY_DIR%/order.exe" visible="1"/>
    <item id="3" name="Hidden" visible="0"/>
    <item id="4" name="Alert List" clsid="{CE7CC1F0-8F55-4BFE-9811-76AA0A033920}" action="event" visible="1">
      <item id="41" name="Sub" visible="1"><item id="411" name="SubSub" visible="1"/></item>
    </item>
    <item id="5" name="Other" visible="maybe"/>
  </Menu>
  <Cmnmenu><item id="9" type="other" name="Not" visible="1"/><item id="0" type="COMMON" name="Exit" visible="1"/></Cmnmenu>
</Pennant>)";
}

// Polled every 100 ms.
std::string TakeRecord(const std::filesystem::path& record)
{
    std::string text;
    for (int i = 0; i < 100 && text.empty(); ++i) {
        text = readFile(record);
        if (text.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::error_code ec;
    std::filesystem::remove(record, ec);
    return text;
}

// The program hard-linked (or copied) into the test's program folder.
PennantLab::PennantLab(const std::string& trayXml, bool strict) : bus_(true, strict)
{
    program_ = qvrtest::currentHome().root() / "pennant";
    std::filesystem::create_directories(program_);
    std::error_code ec;
    std::filesystem::create_hard_link(PENNANT_PROGRAM, program_ / "Pennant.exe", ec);
    if (ec)
        std::filesystem::copy_file(PENNANT_PROGRAM, program_ / "Pennant.exe", ec);
    if (!trayXml.empty())
        writeFile(program_ / "SystemTray.xml", trayXml);
    ::setenv("QVR_TRAY_DIR", "/opt/tray", 1);
}

// One run, its exit code and output.
RunResult PennantLab::Run(const std::vector<std::string>& args)
{
    RunResult r;
    plat::ProcessOptions o;
    o.stdoutFile = qvrtest::currentHome().tmp() / "pennant.out";
    o.stderrFile = qvrtest::currentHome().tmp() / "pennant.err";
    plat::Process p;
    if (!p.start(program_ / "Pennant.exe", args, o))
        return r;
    if (p.wait(30000) != plat::Process::WaitResult::Exited) {
        p.kill();
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = readFile(o.stdoutFile);
    r.err = readFile(o.stderrFile);
    return r;
}

// EnumTasks of the product.
std::vector<ULONG> PennantLab::Tasks()
{
    ComPtr<ITavTaskManager> server;
    if (FAILED(CreateTavTaskManager(server)))
        return {};
    std::vector<ULONG> ids(1024);
    ULONG count = static_cast<ULONG>(ids.size());
    if (FAILED(server->EnumTasks(TAV_TASK_FILTER_ALL, GUID_WEX_PRODUCT, count, ids.data(), &count)))
        return {};
    ids.resize(count);
    return ids;
}

// GetMonitor of the task.
std::vector<BYTE> PennantLab::Monitor(ULONG task)
{
    ComPtr<ITavTaskManager> server;
    ComPtr<ITavTaskInfo> info;
    if (FAILED(CreateTavTaskManager(server)) || FAILED(server->GetTaskInfo(task, info.put())))
        return {};
    std::vector<BYTE> record(4096);
    ULONG size = 0;
    if (FAILED(info->GetMonitor(static_cast<ULONG>(record.size()), record.data(), &size)))
        return {};
    record.resize(size);
    return record;
}

// The user's copy in the data folder.
std::string PennantLab::UserTrayXml() const
{
    return readFile(dataFolder() / "SystemTray.xml");
}

} // namespace traytest
