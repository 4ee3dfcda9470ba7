// Stand-in for the PC-fax launcher, also used by tests as any program that is started: writes its
// working folder and its arguments, one a line ("cwd=", then "arg=" lines), to the file named by
// QVR_RECORD_ARGS, through a temporary file and a rename so a reader never sees half a record.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

// Records the start and ends.
int main(int argc, char** argv)
{
    const char* record = std::getenv("QVR_RECORD_ARGS");
    if (record == nullptr)
        return 0;
    std::string temp = std::string(record) + ".part" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::trunc);
        std::error_code ec;
        out << "cwd=" << std::filesystem::current_path(ec).string() << '\n';
        for (int i = 1; i < argc; ++i)
            out << "arg=" << argv[i] << '\n';
    }
    std::rename(temp.c_str(), record);
    return 0;
}
