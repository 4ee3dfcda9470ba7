// A device's two cached files in the user's data folder: its picture ("IMG_DB/<id>.gif") and its
// status-monitor document ("SM/<model code>_<id>_<stamp>.xml"), fetched from the device (over HTTP
// for a network device, over USB otherwise) when there is no copy, or, for the document, when the
// copy's stamp is not the device's: for a USB device the firmware version and the time of the
// fetch, for a network device the time it last started. The static members write and read those
// stamps, compare times with a five-second tolerance, read SNMP time texts and bracketed byte
// texts, compare masked bytes and keep the OEM model code of each model name.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "DeviceIO/DEV_INFO.h"
#include "plat/filetime.h"
#include "plat/types.h"

namespace Alert::DevIO {

// Fetches one of a device's files into the path: 0 when the file is there whole.
using DeviceFileFetch = std::function<long(const DEV_INFO& device, const std::wstring& file)>;

// How a program keeps its device files; the defaults are the library's own.
struct DeviceFileSettings {
    // The document is "<model code>_<id>_<stamp>.xml" and is fetched again when the device's stamp
    // moved on; false: "<id>.xml", kept as it is once there.
    bool stampedDocument = true;
    // The id's own kept file counts only when it holds more than this many bytes (0: any does).
    std::uintmax_t usableBytes = 0;
    // A kept file of the id with any ending answers before the device is asked; false: only the
    // id's own ".gif" or ".xml" does, another ending answers when the fetch failed.
    bool anyKeptFirst = true;
    // With no file, the folder's path (closed by "/") answers in place of the default picture or
    // an empty document path.
    bool folderWhenNone = false;
    // An id holding "/" or "\\" names no file; false: they become "_".
    bool separatorsRefused = false;
    // How the picture and the document are fetched; the library's readers when empty.
    DeviceFileFetch fetchPicture;
    DeviceFileFetch fetchDocument;
};

class QVRDeviceFileMgr {
public:
    QVRDeviceFileMgr();
    explicit QVRDeviceFileMgr(DeviceFileSettings settings);
    ~QVRDeviceFileMgr();
    QVRDeviceFileMgr(const QVRDeviceFileMgr& other);
    QVRDeviceFileMgr& operator=(const QVRDeviceFileMgr& other);

    // Keeps the record, whether it is a USB device (connectionType 1), its id (the port of a USB
    // device, else the address), its model name (preferredModelName, else modelName, blanks trimmed)
    // and its auxText7 and auxText8.
    void Initialize(DEV_INFO& info);
    // The same, with the model name (blanks trimmed) as the id: every device of the model shares
    // its picture.
    void InitializeByModel(DEV_INFO& info);
    // The id as it stands in file names (":" made "_", an IPv6 zone cut); empty when it cannot
    // stand in one.
    std::wstring SafeId() const;
    // The device's picture: the cached one (the file named after the id, whatever its ending), else
    // the device's fetched into "<id>.gif", else the pages' default picture.
    std::wstring GetDeviceImageFile();
    // The device's status-monitor document: the cached one while its stamp is the device's (or the
    // device cannot tell), else the device's fetched under the new stamp (the old copy removed);
    // empty when there is neither.
    std::wstring GetDeviceSMFile();

    // Zero until InitSystemTime; nothing in the library reads it.
    static FILETIME currentSystemTime_;
    // The delimiters ToByteArray looks for: "[" and "]".
    static std::wstring leftTag_;
    static std::wstring rightTag_;
    // Model name to OEM model code, filled by GetModelCodeFromModelName and never emptied.
    static std::map<std::wstring, std::wstring> modelNameToModelCode;

    // currentSystemTime_ = now, from the process's clock.
    static void InitSystemTime();
    // The stamp of a time: hundredths of a second since 1601 as "<high>~<low>", each half of 32
    // bits written as a signed decimal number.
    static std::wstring FileTimeTostring(FILETIME& time);
    // The time of a stamp, to 10 ms; false (time unchanged) unless the text has exactly two parts
    // that read as numbers.
    static bool StringtoFileTime(std::wstring text, FILETIME& time);
    // Moves the time back by the ticks (hundredths of a second; negative moves it on).
    static void SubstractFromFileTime(FILETIME& time, int ticks);
    // Whether the two times are less than 5 seconds apart.
    static bool QVRIsEqualFileTime(FILETIME& a, FILETIME& b);
    // 1 when a is later, -1 when earlier, 0 when equal.
    static int CompareQVRFileTime(FILETIME& a, FILETIME& b);
    // The version before "^" and the time stamp after it; parts that are missing leave their
    // output as it was. Returns true.
    static bool GetFWVersionAndTimeStamp(std::wstring text, std::wstring& version, std::wstring& stamp);
    // The stamp of a cached file's name: the text after the last "_" without its extension; empty
    // when there is no "_" or it ends the name.
    static std::wstring GetSubStringForLastPosition(std::wstring name);
    // An SNMP time text ("days:hours:minutes:seconds.fraction", the leading parts optional) in
    // hundredths of a second.
    static long long GetTimeFromSNMPTime(std::wstring text);
    // The bytes of a text of bracketed hexadecimal numbers ("[1B][a0]"), at most `max`; the number
    // written. An entry that does not read as hexadecimal gives 0.
    static int ToByteArray(std::wstring text, int max, BYTE* out);
    // Whether the n bytes are equal, under the mask when one is given (which must have a bit set).
    static bool IsEqualBytes(int n, const BYTE* a, const BYTE* b, const BYTE* mask);
    // The OEM model code of the model name (asked again with the OEM's name before it when the
    // description does not know the name), remembered for the process; empty when unknown.
    static std::wstring GetModelCodeFromModelName(std::wstring name);

    // The user's data folder's subfolder, without a closing "/" ("" when there is no data folder).
    static std::wstring DataFolder(const wchar_t* name);
    // The picture the pages show for a device that has none.
    static std::wstring DefaultPicture();
    // Runs the fetch into a file beside the target and puts it in the target's place when it
    // answers 0; true then. A failed fetch leaves the target as it was and nothing beside it.
    static bool FetchInto(const std::wstring& target, const DeviceFileFetch& fetch, const DEV_INFO& device);

private:
    // The firmware version of a network device; false when it does not answer.
    bool GetNWFWVersion(std::wstring& version);
    // The device's up time: its text and, when it answers, its ticks (hundredths of a second).
    bool GetDeviceUpTime(std::wstring& text, int& ticks);
    // The firmware version of the USB device (woken first); false when it does not answer.
    bool GetUSBFWVersion(std::wstring& version);
    // The kept file of the id in the folder: "<id>.<ending>", the lowest such name, "" when none.
    std::wstring KeptFile(const std::wstring& folder, const std::wstring& id) const;
    // Whether the file is there (and holds more than the usable bytes when they are set).
    bool Usable(const std::wstring& path) const;
    // The library's readers.
    static long FetchPicture(const DEV_INFO& device, const std::wstring& file);
    static long FetchDocument(const DEV_INFO& device, const std::wstring& file);
    // The kept file of the id or the device's fetched into "<id><ending>"; the fallback when neither.
    std::wstring KeptOrFetched(const std::wstring& folder, const std::wstring& id, const wchar_t* ending,
                               const DeviceFileFetch& fetch, const std::wstring& fallback);
    // The stamped document of the library.
    std::wstring StampedSMFile(const std::wstring& folder, const std::wstring& id);
    // What answers when there is no file.
    std::wstring NoFile(const std::wstring& folder, const std::wstring& fallback) const;

    DeviceFileSettings settings_;
    bool isUsb_ = false;
    std::wstring modelName_;
    std::wstring deviceId_;
    std::wstring carried7_;
    std::wstring carried8_;
    DEV_INFO devInfo_;
};

} // namespace Alert::DevIO
