#include "common/DeviceData.h"

// Empty texts, the capability defaults and zero everywhere else.
DeviceData::DeviceData()
    : isusb(0), spare(0), entryword(0), isinfoavailable(0), isipv6(0), uniqueid(0), productid(0), vendorid(0),
      status(0), bisfromspooler(0), isqvrsupported(0), selected(0), entryflag(0), displayhostname(0),
      entryvalue(0), entrypair{0, 0}, scrprt_taskid(0), entryvalues{0, 0, 0}, bissilentinstall(0),
      entrylast(0)
{
}
