// A device's picture and status-monitor document in the user's data folder ("IMG_DB", "SM"), named
// by the device's address (the port of a USB device) made safe for a file name: the device I/O
// library's manager, fetching through the supplies program's device classes when no copy of more
// than 1024 bytes is there; a fetch that fails leaves the copy there as it was. A network device's
// files are fetched at once; a USB device's picture in the background, once a run for its port.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "DeviceIO/DEV_INFO.h"
#include "DeviceIO/QVRDeviceFileMgr.h"

namespace OrderSupply {

class QVRDeviceFileMgr : public Alert::DevIO::QVRDeviceFileMgr {
public:
    // A copy of a file larger than this many bytes is used as it is.
    static constexpr std::uintmax_t kUsableBytes = 1024;

    QVRDeviceFileMgr();

    // Keeps the record; USB when its connection type is 1; the address is the port of a USB device,
    // else the IP address or host.
    void Initialize(const DEV_INFO& device);
    // The picture to show: the device's (fetched when needed; for a USB device the path it is being
    // fetched into), else an older copy, else the default picture.
    std::wstring GetDeviceImageFile();

    // The address as a file name.
    std::wstring SafeAddress() const { return SafeId(); }
    // The data folder's subfolder.
    static std::filesystem::path Folder(const wchar_t* name);
    // The picture shown for a device that has none.
    static std::filesystem::path DefaultPicture();
    // Runs the fetch into a file beside the target and puts it in the target's place when it
    // answers 0; true then. A failed fetch leaves the target as it was and nothing beside it.
    static bool FetchInto(const std::filesystem::path& target,
                          const std::function<long(const std::wstring&)>& fetch);

private:
    DEV_INFO device_;
};

} // namespace OrderSupply
