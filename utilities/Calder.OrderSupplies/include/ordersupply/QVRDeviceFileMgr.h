// A device's picture and status-monitor document in the user's data folder ("IMG_DB", "SM"), named
// by the device's address (the port of a USB device) made safe for a file name, fetched from the
// device when no copy of more than 1024 bytes is there; a fetch that fails leaves the copy there
// as it was. A network device's files are fetched at once; a USB device's picture in the
// background, once a run for its port.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "DeviceIO/DEV_INFO.h"

namespace OrderSupply {

class QVRDeviceFileMgr {
public:
    // A copy of a file larger than this many bytes is used as it is.
    static constexpr std::uintmax_t kUsableBytes = 1024;

    // Keeps the record; USB when its connection type is 1; the address is the port of a USB device,
    // else the IP address or host; the model name without blanks at its ends.
    void Initialize(const DEV_INFO& device);
    // The picture to show: the device's (fetched when needed; for a USB device the path it is being
    // fetched into), else an older copy, else the default picture.
    std::wstring GetDeviceImageFile();
    // The status-monitor document: the device's (fetched when needed), else an older copy; empty
    // when there is none.
    std::wstring GetDeviceSMFile();

    // The address as a file name.
    std::wstring SafeAddress() const;
    // The data folder's subfolder.
    static std::filesystem::path Folder(const wchar_t* name);
    // The picture shown for a device that has none.
    static std::filesystem::path DefaultPicture();
    // Runs the fetch into a file beside the target and puts it in the target's place when it
    // answers 0; true then. A failed fetch leaves the target as it was and nothing beside it.
    static bool FetchInto(const std::filesystem::path& target,
                          const std::function<long(const std::wstring&)>& fetch);

private:
    // The first file of the folder (by name) named the safe address and one extension; empty when
    // there is none. A longer address with this one in front is another device's.
    std::filesystem::path FindCopy(const std::filesystem::path& folder) const;
    // Whether the file opens and holds more than kUsableBytes.
    static bool Usable(const std::filesystem::path& file);
    // Makes the file's folders and the file itself, empty.
    static bool CreateEmpty(const std::filesystem::path& file);

    DEV_INFO device_;
    bool usb_ = false;
    std::wstring modelName_;
    std::wstring address_;
    std::wstring deviceId_;
    std::wstring extDeviceId_;
};

} // namespace OrderSupply
