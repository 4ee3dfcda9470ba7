// Runs a test over the records of every attached USB printing device, hub by hub: the list of all
// devices, the search for the one device a USB description names, and the fax-capable devices as
// USB descriptions.
#pragma once

#include "device/SUSBDeviceInfo.h"
#include "usb/SUSBHostController.h"

#include <cstdint>
#include <vector>

namespace VeltorFramework::USBSDK {

class SUSBDeviceFinder {
public:
    // A test applied to each record: true goes on with the enumeration, false stops it.
    class SFunctor {
    public:
        virtual ~SFunctor() = default;
        virtual bool operator()(const SUSBDeviceRecord& record) = 0;
    };

    // Appends every record it is given.
    class SAllFunctor final : public SFunctor {
    public:
        explicit SAllFunctor(SUSBDeviceRecordList& list) : list_(list) {}
        bool operator()(const SUSBDeviceRecord& record) override
        {
            list_.push_back(record);
            return true;
        }

    private:
        SUSBDeviceRecordList& list_;
    };

    // Hands the records that meet every criterion (0 and empty: any; strings exact) to the inner test.
    template <class InnerTest> class SANDFilterFunctor final : public SFunctor {
    public:
        SANDFilterFunctor(std::uint16_t vendorId, std::uint16_t productId, const SWString& serialNumber,
                          const SWString& product, const SWString& manufacturer, const SWString& devicePath,
                          InnerTest& inner)
            : vendorId_(vendorId), productId_(productId), serialNumber_(serialNumber), product_(product),
              manufacturer_(manufacturer), devicePath_(devicePath), inner_(inner)
        {
        }
        bool operator()(const SUSBDeviceRecord& record) override
        {
            const Inner::SUSBDeviceInfoImpl& r = *record;
            if ((vendorId_ && r.vendorId != vendorId_) || (productId_ && r.productId != productId_) ||
                !meets(serialNumber_, r.serialNumber) || !meets(product_, r.product) ||
                !meets(manufacturer_, r.manufacturer) || !meets(devicePath_, r.devicePath))
                return true;
            return inner_(record);
        }

    private:
        static bool meets(const SWString& wanted, const SWString& value)
        {
            return wanted.empty() || wanted.view() == value.view();
        }
        std::uint16_t vendorId_;
        std::uint16_t productId_;
        SWString serialNumber_, product_, manufacturer_, devicePath_;
        InnerTest& inner_;
    };

    // The capability mask of collectDevices: bit 0 every device; bits 1 to 4 the device ID's "MODE"
    // items SCN, FAX, FAX2, FAX3 (any one suffices).
    explicit SUSBDeviceFinder(std::uint32_t capabilityMask = 1) : mask_(capabilityMask) {}

    // 0 when every hub was walked or the test stopped the walk; 1 on an enumeration failure.
    static int enumerate(SFunctor& test);
    // Clears the list and collects every record.
    static int findAll(SUSBDeviceRecordList& list);
    // Clears the list and collects the records that meet the criteria.
    static int findMatching(std::uint16_t vendorId, std::uint16_t productId, const SWString& serialNumber,
                            const SWString& product, const SWString& manufacturer, const SWString& devicePath,
                            SUSBDeviceRecordList& list);
    // Replaces the list with a description of each device whose device ID passes the mask.
    void collectDevices(std::vector<Common::USB::SUSBDeviceInfo>& list) const;

    // Whether a device ID passes the mask.
    bool passes(const SWString& deviceId) const;

private:
    std::uint32_t mask_;
};

} // namespace VeltorFramework::USBSDK
