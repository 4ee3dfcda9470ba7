// Reads a network device through the suite's own classes and prints what it found.
#include "DeviceReport.h"

#include <cstring>
#include <iostream>

// qvr-example --device <address>
int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "--device") != 0) {
        std::cerr << "usage: qvr-example --device <address>\n";
        return 2;
    }
    return QVR::Example::PrintDeviceReport(argv[2], std::cout, std::cerr);
}
