#pragma once
// A fuzzer's folder of its own: "<name>.XXXXXX" below the temporary folder ($TMPDIR, else /tmp),
// made on the first call and removed when the process ends. A fuzzer that cannot have one aborts,
// so that it never writes into the user's own folders.
//
//   extern "C" int LLVMFuzzerInitialize(int*, char***)
//   {
//       qvrtest::fuzzHome("my_fuzz", {"HOME", "XDG_DATA_HOME"});
//       return 0;
//   }
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace qvrtest {

namespace detail {
inline std::filesystem::path& fuzzRoot()
{
    static std::filesystem::path root;
    return root;
}
} // namespace detail

// The process's folder; later calls give the same folder whatever their name.
inline const std::filesystem::path& fuzzFolder(const std::string& name)
{
    std::filesystem::path& root = detail::fuzzRoot();
    if (!root.empty())
        return root;
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec)
        tmp = "/tmp";
    std::string pattern = (tmp / (name + ".XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    root = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(detail::fuzzRoot(), ignored);
    });
    return root;
}

// The process's folder with each variable set to a folder of the variable's name made inside it.
inline const std::filesystem::path& fuzzHome(const std::string& name, std::initializer_list<const char*> variables)
{
    const std::filesystem::path& root = fuzzFolder(name);
    for (const char* variable : variables) {
        const std::filesystem::path dir = root / variable;
        std::filesystem::create_directories(dir);
        ::setenv(variable, dir.c_str(), 1);
    }
    return root;
}

} // namespace qvrtest
