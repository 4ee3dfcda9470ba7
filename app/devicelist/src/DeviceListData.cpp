// One status pass over a list of entries.
#include "devicelist/DeviceListData.h"

// No probes and empty lists.
DeviceListData::DeviceListData() = default;

// The probes go with their vectors.
DeviceListData::~DeviceListData() = default;
