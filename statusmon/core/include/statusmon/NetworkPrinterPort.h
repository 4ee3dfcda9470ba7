// The port of a printer reached over the network: status, identification, service tag and picture
// name over SNMP (the maker's private tree), the status-monitor document and the picture over HTTP.
// The job table and the matching of jobs to this computer are the IPv4 and IPv6 ports'.
#pragma once

#include <memory>
#include <string>

#include "statusmon/PrinterPort.h"

namespace snmp {
class SNMPDataType;
class SNMPManager;
class Target;
}

class NetworkPrinterPort : public PrinterPort {
public:
    // Return codes of CheckNetworkPort and CheckP2Mode.
    static constexpr int kSuccess = 60;
    static constexpr int kFailure = 50;
    // The wait between the two rounds of identification requests.
    static constexpr unsigned kRetryWaitMs = 10000;

    NetworkPrinterPort(const std::wstring& portName, const std::wstring& printerName,
                       const std::wstring& modelName, const std::wstring& networkAddress,
                       const std::wstring& community);
    ~NetworkPrinterPort() override;

    int GetServiceTag(std::wstring& tag) override;
    int GetStatus() override;
    int GetXmlFile() override;
    int GetPrinterImageNameFromDevice() override;
    int GetPrinterImageFile(const std::wstring& imageName) override;
    // Turns m_szJobTable into the job table.
    virtual void ConvertNetJob() = 0;
    // Learns this computer's own address(es).
    virtual int GetHostIPAddress() = 0;
    // Learns the print server's address(es).
    virtual int GetSharedPrinterHostIPAddress() = 0;

    // The device identification; 60 or 50.
    int CheckNetworkPort();
    // The extended identification; 60 or 50.
    int CheckP2Mode();
    void SetSharedPrinterMode(int flag) { m_bSharedPrinterMode = flag; }
    void SetSharedPrinterServerName(const std::wstring& name);

    const std::wstring& GetDeviceId() const { return m_szDeviceId; }
    const std::wstring& GetExtDeviceId() const { return m_szExtDeviceId; }
    const std::wstring& GetNetworkAddress() const { return m_szNetworkAddress; }
    const std::wstring& GetJobTableText() const { return m_szJobTable; }

    // Whether a device's picture name can name a local file and a URL path: a plain file name.
    static bool IsPlainFileName(const std::wstring& name);

protected:
    // One SNMP query of the object: up to `sends` gets (get-next: one send). 1 with the value, 0 when
    // every send failed; `errorIndex` gets the last request's error index.
    int Query(const char* oid, bool getNext, int sends, std::unique_ptr<snmp::SNMPDataType>& value,
              int* errorIndex = nullptr);
    // GetJobTable of both families: the job table object's text into m_szJobTable, then
    // ConvertNetJob; 1, or 0 when the query failed or the text was empty or too long.
    int ReadJobTable(const char* oid);
    // The text of an octet-string value (its bytes up to the first zero) in wide text; false when the
    // value is no octet string.
    static bool OctetText(const snmp::SNMPDataType* value, std::wstring& text);

    std::wstring m_szServiceTag;
    std::wstring m_szNetworkAddress;
    std::wstring m_szDeviceId;
    std::wstring m_szExtDeviceId;
    std::wstring m_szJobTable;
    int m_bSharedPrinterMode = 0;
    std::wstring m_szSharedPrinterServerName;
    std::wstring m_szCommunityName;

private:
    // The target of the port's address and community, made again when either changed.
    snmp::Target& QueryTarget();

    // One manager for every query of the port, so its transports serve the next query; the target
    // keeps its resolved address.
    std::unique_ptr<snmp::SNMPManager> m_manager;
    std::unique_ptr<snmp::Target> m_target;
    std::wstring m_targetAddress;
    std::wstring m_targetCommunity;

    // The identification read of CheckNetworkPort and CheckP2Mode into `field`.
    int readIdentification(const char* oid, bool secondRound, std::wstring& field, const wchar_t* emptyText);
};
