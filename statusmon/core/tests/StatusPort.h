// A printer port that answers nothing, whose eight status bytes a test sets.
#pragma once

#include <algorithm>
#include <initializer_list>

#include "statusmon/PrinterPort.h"

namespace enginelab {

class StatusPort : public PrinterPort {
public:
    StatusPort() : PrinterPort(L"IP_10.0.0.1", L"", L"m") {}
    int GetServiceTag(std::wstring&) override { return 0; }
    int GetStatus() override { return 1; }
    int GetXmlFile() override { return 0; }
    int GetJobTable() override { return 0; }
    int GetPrinterImageNameFromDevice() override { return 0; }
    int GetPrinterImageFile(const std::wstring&) override { return 0; }
    // Sets the eight status bytes.
    void set(std::initializer_list<std::uint8_t> bytes) { std::copy(bytes.begin(), bytes.end(), m_byStatus); }
};

} // namespace enginelab
