// FaxBeacon: the fax tray program. A second start, while one owns the tray pipe, ends at once.
#include "CFaxBeacon.h"

int main()
{
    CFaxBeacon beacon;
    if (FAILED(beacon.Start()))
        return 0;
    beacon.Run();
    return 0;
}
