// Fuzzes the page list reader over a list file as the fax library writes it.
#include "FaxProcessor.h"

#include "qvrtest/fuzzhome.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

std::string g_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_path = (qvrtest::fuzzFolder("tavs2pc_pagelist_fuzz") / "pages.dat").string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = g_path;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    for (const fax2pc::ListedPage& page : fax2pc::ReadPageList(path))
        fax2pc::SafeComponent(page.file);
    return 0;
}
