#include "devicelist/MergeDuplicatePrinters.h"

#include <map>
#include <string>

// Made on first use; it has no state.
MergeDuplicatePrinters& MergeDuplicatePrinters::Instance()
{
    static MergeDuplicatePrinters instance;
    return instance;
}

// One entry per key; the later one wins by the selected mark and the spooler flag.
std::vector<PrinterInfo> MergeDuplicatePrinters::operator()(const std::vector<PrinterInfo>& list) const
{
    std::map<std::wstring, PrinterInfo> merged;
    for (const PrinterInfo& p : list) {
        std::wstring key;
        if (p.isusb != 0)
            key = p.portname;
        else if (!p.ipaddress.empty())
            key = p.ipaddress;
        else
            key =
                std::wstring(1, L'\x01') + p.printername + L'\x01' + p.hostname; // no address: not one device
        auto it = merged.find(key);
        if (it == merged.end()) {
            merged.emplace(key, p);
            continue;
        }
        const PrinterInfo& stored = it->second;
        const bool replace =
            p.isusb != 0 ? stored.selectedmark == 0 : (p.selectedmark != 0 || stored.bisfromspooler == 0);
        if (replace)
            it->second = p;
    }
    std::vector<PrinterInfo> result;
    result.reserve(merged.size());
    for (auto& [key, p] : merged)
        result.push_back(p);
    return result;
}
