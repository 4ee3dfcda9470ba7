// A simulated device with an address book on a loopback address of the test's own, selected in a
// test UI manager over the network or USB, with the fake clock in force.
#pragma once

#include "BookFixture.h"
#include "SimBooks.h"
#include "TestUi.h"
#include "devsim/addressbook.h"
#include "plat/text.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "usb_fixture.h"

#include <cstdlib>
#include <memory>

namespace abtest {

class DeviceBench {
public:
    explicit DeviceBench(const UserSpec& spec = {}, bool usb = false) : spec_(spec)
    {
        devsim::Description d = usbtest::description();
        d.userId = "admin";
        d.password = "secret";
        devsim::Options o;
        o.ip = addr_.ip();
        o.rawPort = 0;
        o.usbSocket = qvrtest::currentHome().tmp() / ("ab-" + addr_.ip() + ".usb");
        device_ = std::make_unique<devsim::Device>(std::move(d), o);
        sim.setUserBook(simUserBook(spec));
        sim.setLegacyBooks(simLegacyBook('\x01', 32), simLegacyBook('\x02', 48));
        sim.attach(*device_);
        device_->start();
        ::setenv("QVR_USB_BACKEND", ("loopback:" + o.usbSocket.string()).c_str(), 1);
        previous_ = plat::setClock(clock_);
        ui.Select(L"QVR T100", plat::fromUtf8(addr_.ip()), usb);
    }
    ~DeviceBench()
    {
        plat::setClock(previous_);
        sim.stop();
        device_->stop();
        ::unsetenv("QVR_USB_BACKEND");
    }
    // A user-based book object of the bench's shape, made for the bench's device.
    AddressBookTransfer userBook()
    {
        AddressBookTransfer b;
        b.bookKind = 1;
        b.ReadDirectory(L"<Directory>" + userBookXml(spec_) + L"</Directory>");
        b.uiManager = &ui;
        b.TieToSelected();
        return b;
    }
    AddressBookTransfer legacyBook()
    {
        AddressBookTransfer b;
        b.ReadDirectory(legacyDirectory());
        b.uiManager = &ui;
        b.TieToSelected();
        return b;
    }
    devsim::Device& device() { return *device_; }
    const std::string& ip() const { return addr_.ip(); }

    TestUi ui;
    devsim::AddressBookSim sim;

private:
    UserSpec spec_;
    qvrtest::LoopbackAddress addr_;
    std::unique_ptr<devsim::Device> device_;
    std::shared_ptr<qvrtest::FakeClock> clock_ = std::make_shared<qvrtest::FakeClock>();
    std::shared_ptr<plat::Clock> previous_;
};

// A device record: kind, lock, then the name, number and e-mail fields of the widths.
inline std::string simRecord(const UserSpec& s, const std::string& name, const std::string& number,
                             const std::string& email, char kind = 0, char lock = 0)
{
    auto field = [](const std::string& v, int w) { return (v + std::string(w, '\0')).substr(0, w); };
    return std::string(1, kind) + lock + field(name, s.nameSize) + field(number, s.numberSize) +
           field(email, s.emailSize);
}

} // namespace abtest
