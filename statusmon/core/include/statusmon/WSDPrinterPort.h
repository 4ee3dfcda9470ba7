// The address behind a WSD port ("WSD-<uuid>"): the port's identifiers from its queue (the device
// URI "wsd://<uuid>" and the PnP-X identifier "urn:uuid:<uuid>"), then the device's location, the
// first http transport address that WS-Discovery gives for it, cut to its host.
#pragma once

#include <string>

class WSDPrinterPort {
public:
    // The longest host kept.
    static constexpr std::size_t kMaxAddress = 129;

    virtual ~WSDPrinterPort() = default;

    // 1 with the address written to the caller when it was found.
    int GetWsdIP(const std::wstring& portName, std::wstring& address);
    // 1 when the port belongs to the WSD port monitor (letter case ignored).
    int IsWSDPort(const std::wstring& portName);
    // 1 when the identifiers were read and the address found.
    int GetXcvData(const std::wstring& portName);
    // 1 when the device's location was found and its host stored.
    int QueryRegistryWsdIP(const std::wstring& deviceId, const std::wstring& pnpxId);
    // The host of a location ("http://host:port/path"): the path goes, then the last ":" and what
    // follows, then the brackets; 1, or 0 when there is no "http://", no port or the host is too long.
    static int CutLocation(const std::wstring& location, std::wstring& host);

    // The address of the last resolution.
    static const std::wstring& LastAddress();
};
