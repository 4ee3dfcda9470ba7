// The stand-in's waiting job: a text file of "name=value" lines that a test writes and the
// environment variable QVR_FAXDESK_JOB names. Names: date, time, sender, receiver (texts of the
// record), pages (the count), width, height, xdpi, ydpi (every page's shape), answer (0: no job),
// device (the address, or the USB ids as "vendor:product" in hex, that alone gets the job),
// name.N (the list's entry for page N in place of the file's name), kind.N (page N's file: "damaged"
// cut short, "huge" declaring 1000000 by 1000000 pixels, "three" holding three pages), announce (0:
// the pages are stored but neither listed nor announced, as when reception stalls) and stall (the
// milliseconds the receiving thread stays on after storing, at most 10000).
#pragma once

#include "FaxPageFile.h"
#include "faxdesk.h"

#include <map>
#include <string>

namespace faxdesk {

struct Job {
    bool waiting = true;
    bool announce = true;
    std::string date = "2013Y-04M-05D", time = "06h_07m_08s", sender, receiver, device;
    int pages = 1;
    PageShape shape;
    int stallMs = 0;
    std::map<int, std::string> names; // page number to the list's entry
    std::map<int, std::string> kinds; // page number to its file's kind
};

// Reads the job text; unknown names and bad lines are skipped, numbers kept in their ranges.
Job parseJob(const std::string& text);
// Copies the job's texts and count into the record, each cut to its field.
void fillRecord(const Job& job, struct FaxJobInfo& record);
// The page list text for the job's pages as they are named in the page folder.
std::string pageList(const Job& job);
// The page file's name of page n.
std::string pageFileName(int n);

} // namespace faxdesk
