// The client side of the port administration channel: an administration object of the spooler
// (",XcvPort <port>" or ",XcvMonitor <monitor>" behind a server prefix) opened with
// SERVER_ACCESS_ADMINISTER, and the monitor's commands sent on it. A failed spooler call throws
// XcvException with its error; the command's own status is returned.
#pragma once

#include "PortSettings.h"

#include <faxspool/SpoolerApi.h>

#include <string>

class XcvException {
public:
    explicit XcvException(DWORD error) : error_(error) {}
    DWORD Error() const { return error_; }

private:
    DWORD error_;
};

class XcvObject {
public:
    ~XcvObject();
    XcvObject(const XcvObject&) = delete;
    XcvObject& operator=(const XcvObject&) = delete;

    DWORD AddPort(const std::string& portName);
    DWORD DeletePort(const std::wstring& portName);
    DWORD ConfigPort(const PortSettings& settings);
    DWORD GetConfigInfo(PortSettings& settings);

protected:
    // Opens the object "<prefix><kind><name>".
    XcvObject(const std::string& serverPrefix, const char* kind, const std::string& name);

private:
    DWORD Data(const wchar_t* command, const void* input, DWORD inputSize, void* output, DWORD outputSize);

    faxspool::HANDLE handle_ = nullptr;
};

class XcvPort : public XcvObject {
public:
    XcvPort(const std::string& serverPrefix, const std::string& portName)
        : XcvObject(serverPrefix, ",XcvPort ", portName)
    {
    }
};

class XcvMonitor : public XcvObject {
public:
    XcvMonitor(const std::string& serverPrefix, const std::string& monitorName)
        : XcvObject(serverPrefix, ",XcvMonitor ", monitorName)
    {
    }
};

// The prefix of a server name: empty for this computer, else the name and a backslash.
std::string XcvServerPrefix(const wchar_t* serverName);
