// Fuzzes the page list reader over a list file as the fax library writes it.
#include "FaxProcessor.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/fax2pc_pagelist_fuzz_" + std::to_string(::getpid()) + ".dat";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    for (const fax2pc::ListedPage& page : fax2pc::ReadPageList(path))
        fax2pc::SafeComponent(page.file);
    return 0;
}
