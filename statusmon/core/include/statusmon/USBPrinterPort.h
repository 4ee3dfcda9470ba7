// The port of a printer on a USB port of the spooler ("USB%03d"): the device behind the port opened
// as its control port, and the printer class's vendor requests for status, job table, service tag,
// serial number, trays and the status-monitor document (in blocks of 255 bytes).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "statusmon/PaperTrayInfo.h"
#include "statusmon/PrinterPort.h"
#include "statusmon/USBControlPort.h"

class USBPrinterPort : public PrinterPort {
public:
    static constexpr int kTrays = 6;
    // The longest status-monitor document the device may announce.
    static constexpr std::int32_t kMaxDocumentLength = 4 * 1024 * 1024;

    USBPrinterPort(const std::wstring& portName, const std::wstring& printerName,
                   const std::wstring& modelName);

    int GetServiceTag(std::wstring& tag) override;
    int GetStatus() override;
    int GetXmlFile() override;
    int GetJobTable() override;
    // Nothing to read over USB: 0 and 1.
    int GetPrinterImageNameFromDevice() override { return 0; }
    int GetPrinterImageFile(const std::wstring&) override { return 1; }

    // 1 when the control port is open; else 0 after SetCommunicationError.
    int CheckResolveControlPort();
    // 30 found, 10 the identification did not hold the model text, 20 not found or not readable.
    int ResolveControlPort();
    // The port's device with the codes above (model text in its identification: 30).
    USBHandle GetUSBHandle(const std::wstring& model, const std::wstring& portName, int& code);
    void ConvertByteToJob();
    int GetTrayCapacityNLevel(int trayCount);
    int GetTraySizeNType1To3();
    int GetTraySizeNType4To5();
    // The raw 8 bytes of part 1 (trays 1 to 3) or 2 (trays 4 and 5).
    int GetTraySizeNTypeData(std::uint8_t* bytes, int part);
    void SetTrayPaperSize(int tray, const std::wstring& text);
    void SetTrayName(int tray, const std::wstring& text);
    int GetSerialNumberAsExtention(std::wstring& serial);

    // Takes an open device as the control port (the engine's and the tests' way in).
    void SetControlPort(USBHandle device) { m_hControlPort = std::move(device); }
    const std::wstring& GetUSBDeviceId() const { return m_szUSBDeviceId; }
    const std::array<PaperTrayInfo, kTrays>& GetTrays() const { return m_stTrays; }

private:
    // A vendor request on the control port.
    bool request(std::uint8_t code, std::uint8_t high, std::uint8_t low, std::size_t length,
                 std::string& reply);
    // The tray sizes of one part into the trays given, with their names.
    int traySizes(std::uint8_t low, const std::map<std::uint8_t, std::wstring>& names, int pairs,
                  const int* trays, const wchar_t* const* trayNames, const wchar_t* failure);

    std::map<std::uint8_t, std::wstring> m_mapPaperSize13;
    std::map<std::uint8_t, std::wstring> m_mapPaperSize45;
    USBHandle m_hControlPort;
    std::uint16_t m_nReplySize = 255;
    std::wstring m_szUSBDeviceId;
    std::array<PaperTrayInfo, kTrays> m_stTrays{};
    std::wstring m_szUSBServiceTag;
};
