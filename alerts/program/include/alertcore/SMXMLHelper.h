// A device's status-monitor document: the status entry its 8 status bytes match.
#pragma once

#include <string>

#include "alertcore/DEV_INFO.h"

namespace Alert {

class SMXMLHelper {
public:
    // The document folder (the data folder's SM folder).
    SMXMLHelper();

    // Points at the document named after the device's model, fetched from the device when it is
    // not there yet; 1 when the document is there.
    int Initialize(const DEV_INFO& device);
    // Points at a document file.
    void SetDocument(const std::wstring& path) { path_ = path; }
    // Whether the document is there.
    bool isXMLExist() const;

    // The "STRING" of the entry the status matches, "Unknown Error" when none does (1); "Printer
    // status not available" without a Status node and "Cable off" when the document does not load (0).
    int GetStatusString(const unsigned char status[8], std::wstring& text);
    // The "GeneralMSG" of the matching entry (raw flag 0), else the entry's name (raw flag 1).
    int GetStatusNode(const unsigned char status[8], std::wstring& text, int* raw);

    // Whether the last matched (or, with no match, the last) entry marks low toner.
    int LowToner() const { return lowToner_; }

private:
    int Match(const unsigned char status[8], std::wstring& text, int* raw, bool node);

    std::wstring folder_;
    std::wstring path_;
    int lowToner_ = 0;
};

} // namespace Alert
