// Screen-print tasks of the start-up pass and of a selection, against the stand-in server on a
// private system bus.
#include "FreshList.h"
#include "TavBusFixture.h"
#include "devicelist/DeviceList.h"
#include "platbus/bus.h"
#include "qvrtest/qtapp.h"
#include "tavbus/TavBusNames.h"

#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// A USB entry asking for screen print through its identifier (the start-up pass) or its capability
// block (a selection).
PrinterInfo usbEntry(const wchar_t* port, std::uint32_t status, int id = 2)
{
    PrinterInfo p;
    p.uniqueid = id;
    p.isusb = 1;
    p.portname = port;
    p.modelname = L"QL-1";
    p.status = status;
    p.extdevid = L"QVR;SCR";
    p.caps.scrprt = 1;
    return p;
}

std::int32_t taskOf(DeviceList* list, bool active)
{
    std::vector<PrinterInfo> entries;
    if (active)
        list->GetActiveDeviceList(entries);
    else
        list->GetInactiveDeviceList(entries);
    return entries.empty() ? -100 : entries[0].scrprt_taskid;
}

// Owns a name and answers no call.
class Silent : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

} // namespace

TEST(ScrPrtTaskBus, StartUpPassAndSelectionGetTheServersNumbers)
{
    qvrtest::qtApp();
    FreshList fresh;
    tavtest::TavBusFixture f;
    ASSERT_TRUE(f.started()) << f.error();
    DeviceList* list = DeviceList::CreateInstance();
    list->SetActiveDeviceList({usbEntry(L"USB001", 2)});
    PrinterInfo asleep = usbEntry(L"USB002", 5, 3);
    list->SetInactiveDeviceList({asleep});
    list->UpdateInitialDevicesScrPrnt();
    const std::int32_t first = taskOf(list, true);
    EXPECT_GE(first, 1);
    list->UpdateInitialDevicesScrPrnt();
    EXPECT_EQ(taskOf(list, true), first) << "a second pass asks nothing";

    std::vector<PrinterInfo> inactive;
    list->GetInactiveDeviceList(inactive);
    list->SetSelectedItem(inactive[0], false);
    EXPECT_EQ(taskOf(list, false), first + 1);
    EXPECT_EQ(inactive[0].scrprt_taskid, first + 1);
    list->SetSelectedItem(inactive[0], false);
    EXPECT_EQ(taskOf(list, false), first + 1);
}

TEST(ScrPrtTaskBus, NoServerLeavesTheNumberAndTheNextPassTries)
{
    qvrtest::qtApp();
    FreshList fresh;
    tavtest::TavBusFixture f(false);
    ASSERT_TRUE(f.started()) << f.error();
    DeviceList* list = DeviceList::CreateInstance();
    PrinterInfo p = usbEntry(L"USB001", 2);
    p.scrprt_taskid = -1;
    list->SetActiveDeviceList({p});
    list->UpdateInitialDevicesScrPrnt();
    EXPECT_EQ(taskOf(list, true), -1);
    EXPECT_EQ(list->GetScrPrtEnroller().Result(), REGDB_E_CLASSNOTREG);

    ASSERT_TRUE(
        f.bus().addSystemService(tavbus::ServerName().toStdString(), {TAVSERVER_PROGRAM, "--test-control"}));
    list->UpdateInitialDevicesScrPrnt();
    EXPECT_GE(taskOf(list, true), 1);
}

TEST(ScrPrtTaskBus, SilentServerEndsWithinTheBound)
{
    qvrtest::qtApp();
    FreshList fresh;
    tavtest::TavBusFixture f(false);
    ASSERT_TRUE(f.started()) << f.error();
    const QString peerName = QStringLiteral("silent-tav");
    std::optional<QDBusConnection> peer =
        QDBusConnection::connectToBus(plat::bus::address(plat::bus::Bus::System), peerName);
    Silent silent;
    ASSERT_TRUE(peer->registerVirtualObject(QString::fromLatin1(tavbus::kServerPath), &silent,
                                            QDBusConnection::SubPath));
    ASSERT_TRUE(peer->registerService(tavbus::ServerName()));
    DeviceList* list = DeviceList::CreateInstance();
    list->SetActiveDeviceList({usbEntry(L"USB001", 2)});
    plat::bus::setCallTimeoutMs(300);
    const auto start = std::chrono::steady_clock::now();
    list->UpdateInitialDevicesScrPrnt();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    plat::bus::setCallTimeoutMs(0);
    EXPECT_LT(ms, 3000);
    EXPECT_EQ(taskOf(list, true), -1);
    EXPECT_EQ(list->GetScrPrtEnroller().Result(), HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    peer->unregisterService(tavbus::ServerName());
    peer.reset();
    QDBusConnection::disconnectFromBus(peerName);
}
