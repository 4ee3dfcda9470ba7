// Records how it was started, for tests of whatever starts a program: writes its working folder and
// its arguments, one a line ("cwd=", then "arg=" lines), to the file named by QVR_RECORD_ARGS,
// replaced whole so a reader never sees half a record.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "plat/replacefile.h"

// Records the start and ends.
int main(int argc, char** argv)
{
    const char* record = std::getenv("QVR_RECORD_ARGS");
    if (record == nullptr)
        return 0;
    std::error_code ec;
    std::string text = "cwd=" + std::filesystem::current_path(ec).string() + '\n';
    for (int i = 1; i < argc; ++i)
        text += std::string("arg=") + argv[i] + '\n';
    plat::replaceFile(record, text);
    return 0;
}
