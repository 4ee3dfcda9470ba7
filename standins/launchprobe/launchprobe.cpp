// A stand-in program: appends one line per start to the file named by QVR_LAUNCH_LOG, holding the
// program's file name and then each argument, TAB-separated, with TAB, newline and backslash in an
// argument written as \t, \n and \\. The line goes out in one write, so starts never interleave.
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The argument with TAB, newline and backslash escaped.
std::string escaped(const char* text)
{
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\t')
            out += "\\t";
        else if (*p == '\n')
            out += "\\n";
        else if (*p == '\\')
            out += "\\\\";
        else
            out += *p;
    }
    return out;
}

} // namespace

// Writes the start's line and exits 0 (or the code QVR_LAUNCH_EXIT_CODE names); 1 without a log
// file.
int main(int argc, char** argv)
{
    const char* log = std::getenv("QVR_LAUNCH_LOG");
    if (log == nullptr || *log == '\0')
        return 1;
    const char* slash = std::strrchr(argv[0], '/');
    std::string line = escaped(slash != nullptr ? slash + 1 : argv[0]);
    for (int i = 1; i < argc; ++i)
        line += "\t" + escaped(argv[i]);
    line += "\n";
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return 1;
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    if (!written)
        return 1;
    const char* code = std::getenv("QVR_LAUNCH_EXIT_CODE");
    return code != nullptr && *code != '\0' ? std::atoi(code) : 0;
}
