// The status monitor program.
#include "brisel/RunMonitor.h"

// The program's entry.
int main(int argc, char** argv)
{
    return BriselMain(argc, argv);
}
