// What a caller knows about a printer turned into what the device classes need: the spooler's
// printers, jobs and ports, the USB printer interface behind a port, the address of a TCP/IP port, a
// host name's IPv4 address, the manufacturer and model code of an IEEE 1284 device ID, the OEM
// description's full model name, the picture folder and the cached-file check.
#pragma once

#include <string>
#include <vector>

#include "DeviceIO/DEV_INFO.h"
#include "DeviceIO/DeviceIORecords.h"
#include "plat/types.h"

namespace Alert::DevIO {

class DeviceIO_Helper {
public:
    DeviceIO_Helper();
    ~DeviceIO_Helper();
    DeviceIO_Helper(const DeviceIO_Helper& other);
    // Copies nothing.
    DeviceIO_Helper& operator=(const DeviceIO_Helper& other);

    // TRUE when the printer exists and holds no spooled job.
    int isSplJobTableEmpty(std::wstring printer);
    // The printer, port and driver names of the first local printer that holds the job go into the
    // record (unchanged when none does): 0, or 0x8000065B when the printers cannot be listed.
    long GetDevInfoFromJobID(DEV_INFO& info, DWORD jobId);
    // The job of the printer: 0, or 0x8000065B when the printer cannot be read or has no such job.
    long GetJobInfo(std::wstring printer, DWORD jobId, JOB_INFO_2W& out);
    // The printer's jobs (replaced): 0, or 0x8000065B when the printer cannot be read.
    long GetAllJobsInfo(std::wstring printer, std::vector<JOB_INFO_2W>& out);
    // The printer's information: 0, or 0x8000065B when the printer cannot be read.
    long GetPrinterInfo(std::wstring printer, PRINTER_INFO_2W& out);
    // The printer's port name: 0, or 0x8000065B.
    long GetPortNameByPrinterName(std::wstring printer, std::wstring& port);
    // The port of that name (compared exactly): 0, or 0x8000065B when no port has it.
    long GetPortInfo(std::wstring port, PORT_INFO_2W& out);
    // The port's kind by its monitor: "USB" in it is a USB port, "TCPMON.DLL" a network port, any
    // other (a WSD port's too) another kind: 0, or 0x8000065B when no port has the name.
    long GetPortType(std::wstring port, PORT_TYPE& type);
    // The attached USB printer whose port number, as "USB%03d", is the port name: 0, 0x800010DF
    // when none is.
    long GetDeviceInterfaceInfo(std::wstring port, SP_DEVICE_INTERFACE_DETAIL_DATA_W& out);
    // Does nothing: 0x8000065B.
    long GetIpAddrByPortName();

    // The IPv4 address of a spooler TCP/IP port: its host when that is an address, else the host
    // name's address (the result of ResolveHostName); its IP address when it has no host name; the
    // port name itself when it is an address. 0 otherwise.
    long GetIpAddrFromPortNm(std::wstring port, std::wstring& address);
    // The first IPv4 address of the name (a dotted address is its own): 0, or 0x80004005.
    long ResolveHostName(std::wstring name, std::wstring& address);
    // TRUE for dotted IPv4 text: 7 to 15 characters, not starting with "0", four groups of one to
    // three digits each below 256. FALSE for anything else and for a null pointer.
    int IsIPAddress(const wchar_t* text);
    // TRUE for "0" to "9".
    int IsNumber(wchar_t c);
    // The OEM description's full name of the model for the manufacturer. 0.
    long GetFullModelName(std::wstring model, std::wstring& full, std::wstring manufacturer);
    // The "MFG" value of the device ID, blanks trimmed: 0, or 0x80004005 when there is none.
    long GetManufacturer(std::wstring deviceId, std::wstring& manufacturer);
    // The OEM model code of the device ID's "MDL" value (empty when the description knows neither
    // the value nor the OEM's name before it): 0, or 0x80004005 when there is no value.
    long GetModelName(std::wstring deviceId, std::wstring& code);
    // TRUE when the text holds "QVR".
    int isQVRSupportedDev(std::wstring text);
    // The picture folder in the suite's data folder, made when missing: "UIScripts/IMG_DB" for the
    // pages, "IMG_DB_A" otherwise. 0, or 0x8000065B with folder " " when it cannot be made.
    long GetImageFilePath(std::wstring& folder, bool forUI);
    // TRUE when the file opens and holds at least 30 bytes.
    int isFileExist(std::wstring path);

private:
    // Whether the printer holds the job.
    bool CompareWithJobInfo(const std::wstring& printer, DWORD& jobId);
};

} // namespace Alert::DevIO
