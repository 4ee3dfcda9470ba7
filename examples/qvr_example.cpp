// Prints what the suite's platform layer sees of this machine; it grows with the suite's libraries.
#include "plat/clock.h"

#include <cstdio>

int main()
{
    std::printf("qvr-example: monotonic clock at %llu ms\n",
                static_cast<unsigned long long>(plat::tickMs()));
    return 0;
}
