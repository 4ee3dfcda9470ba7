#include "common/DeviceCapsData.h"

// Sets the defaults of a device that only prints and offers its settings screens.
DeviceCapsData::DeviceCapsData()
    : bisprint(1), bisscanner(0), bisfax(0), bisrador(0), bispdfprint(0), bispylo(0), dadf(0), scrprt(0),
      scan2pc(0), fax2pc(0), drv_alert(0), bishuel(0), jobaccounting(0), autoconfig(0), bispwrnap(0),
      bisshowdevicesettings(1), bisshowlinktoprog(0), solutionsetting(0), solutionsettinglink(0),
      rebootafterupdate(0), apo(0), rebootmaxtimeout(0), timeoutms(1000), scan2pcversion(L"2.0"),
      fax2pcversion(L"2.0")
{
}
