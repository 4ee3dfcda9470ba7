// A device's status-monitor document as the alert program reads it: the device I/O library's
// reader, its document named after the device's model and fetched with the alert program's device
// classes when it is not there yet.
#pragma once

#include <string>

#include "DeviceIO/SMXMLHelper.h"
#include "alertcore/DEV_INFO.h"

namespace Alert {

class SMXMLHelper : public ::SMXMLHelper {
public:
    // The document folder (the data folder's SM folder).
    SMXMLHelper();

    // Points at the document named after the device's model, fetched from the device when it is
    // not there yet or another page stands in its place; 1 when the document is there (no other
    // page is kept).
    int Initialize(const DEV_INFO& device);
    // Points at a document file.
    void SetDocument(const std::wstring& path) { UseDocument(path); }
    // Whether the document is there (readable, at least 30 bytes, a status document).
    bool isXMLExist() const { return ::SMXMLHelper::isXMLExist() == 1; }

    // The "STRING" of the entry the status matches, "Unknown Error" when none does (1); "Printer
    // status not available" without a Status node and "Cable off" when the document does not load (0).
    int GetStatusString(const unsigned char status[8], std::wstring& text)
    {
        return ::SMXMLHelper::GetStatusString(status, text);
    }
    // The "GeneralMSG" of the matching entry (raw flag 0), else the entry's name (raw flag 1).
    int GetStatusNode(const unsigned char status[8], std::wstring& text, int* raw)
    {
        return ::SMXMLHelper::GetStatusNode(status, text, raw);
    }

    // Whether the last entry tried marks low toner.
    int LowToner() const
    {
        int flag = 0;
        isTonerError(flag);
        return flag;
    }

protected:
    bool FetchInto(const std::wstring& file) override;

private:
    std::wstring folder_;
    DEV_INFO alertDevice_;
};

} // namespace Alert
