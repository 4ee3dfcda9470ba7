// The job-table entry of the alert program's device classes: the device I/O library's.
#pragma once

#include "DeviceIO/DeviceIORecords.h"

namespace Alert {

using _tabJOB = DevIO::_tabJOB;

} // namespace Alert
