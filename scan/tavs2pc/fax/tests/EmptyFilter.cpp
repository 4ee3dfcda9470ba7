// A conversion library that answers success to every call and leaves an empty document: the
// processor must not take its word for the document.
#include "imfilter2.h"

#include <cstdio>
#include <string>

extern "C" {

__attribute__((visibility("default"))) std::uint32_t SIF_CreateHandle(const char* text, int)
{
    // s_TargetFilename="<path>", ...
    const std::string all = text ? text : "";
    const std::size_t open = all.find('"'), close = all.find('"', open + 1);
    if (open != std::string::npos && close != std::string::npos)
        if (std::FILE* f = std::fopen(all.substr(open + 1, close - open - 1).c_str(), "w"))
            std::fclose(f);
    return 7;
}

__attribute__((visibility("default"))) int SIF_AddPage(std::uint32_t, const char*, int, int)
{
    return 0;
}

__attribute__((visibility("default"))) int SIF_CloseHandle(std::uint32_t)
{
    return 0;
}

} // extern "C"
