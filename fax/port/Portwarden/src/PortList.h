// The monitor's ports, in the order they were made. A port that is removed stops serving its pipe
// at once but lives on until the list goes, so a spooler thread still printing on it never holds a
// port that is gone.
#pragma once

#include "FaxPort.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class PortList {
public:
    // One port per configured port; the default port when there is none.
    static std::unique_ptr<PortList> Load();
    ~PortList();

    // The first port of that name (exact, case-sensitive).
    FaxPort* FindPort(const std::string& name);
    // Makes a port (its pipe starts) and appends it.
    FaxPort* AddPort(const PortSettings& settings);
    // Removes every entry of the port.
    void RemovePort(FaxPort* port);
    // The ports' names in list order.
    std::vector<std::string> Names();
    // Ends the follows of every port's jobs, the removed ones' too, and waits for them.
    void EndFollows();

private:
    std::mutex lock_;
    std::vector<std::shared_ptr<FaxPort>> ports_;
    std::vector<std::shared_ptr<FaxPort>> removed_;
};

// The process's port list, made by InitializePrintMonitor2.
PortList* Monitor();
void SetMonitor(std::unique_ptr<PortList> list);
