// The active warnings and errors of one device, as the state control keeps them between ticks.
#pragma once

#include <libxml/tree.h>
#include <vector>

#include "alertcore/AlertStatusItem.h"
#include "alertcore/DeviceStatusEntry.h"
#include "plat/types.h"

namespace Alert {

class DeviceAlertState {
public:
    // The ticks after which a state expires when the alert list names none.
    static constexpr int kDefaultTicks = 3;

    // Counts a tick and takes the item: a new warning or error is appended (added), an information
    // item clears the state (cleared, and E_FAIL); at `ticks` ticks the state expires instead.
    HRESULT Update(AlertStatusItem item, DeviceStatusEntry entry, bool& added, bool& cleared,
                   int ticks = kDefaultTicks);
    // No items, not expired, no ticks.
    void Clear();
    // True when the state has items and every one has an equal item in the other: S_OK.
    HRESULT ContainsAll(const DeviceAlertState& other, bool& result) const;
    // Writes each item as a "state" child (id, value, descr), or, when reading is allowed, appends
    // an item for each child; reading not allowed is E_FAIL.
    HRESULT SerializeItems(xmlNode* node, bool mayRead, bool write);

    std::vector<AlertStatusItem> items;
    int ticks = 0;
    DeviceStatusEntry device;
    bool expired = false;
};

} // namespace Alert
