// The office helper library: MyOffice2 hands files to an office application. This one appends one
// line per call to the file named by QVR_ORVELOLE_LOG: the office code, the file count, the two
// last arguments and then each path, TAB-separated, written in one piece.
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

// Records the call; 1 when it was recorded, 0 without a log file.
extern "C" __attribute__((visibility("default"))) int MyOffice2(int office, const char** paths, int count,
                                                                int reserved, int mode)
{
    const char* log = std::getenv("QVR_ORVELOLE_LOG");
    if (log == nullptr || *log == '\0')
        return 0;
    std::string line = std::to_string(office) + "\t" + std::to_string(count) + "\t" + std::to_string(reserved) +
                       "\t" + std::to_string(mode);
    for (int i = 0; paths != nullptr && i < count; ++i)
        line += std::string("\t") + (paths[i] != nullptr ? paths[i] : "");
    line += "\n";
    int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
    return written == static_cast<ssize_t>(line.size()) ? 1 : 0;
}
