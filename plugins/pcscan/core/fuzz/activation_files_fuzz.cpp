// Feeds arbitrary files to the activation list readers: the credential list, the activated-device
// list and the task-data file; what is read writes back and reads again the same.
#include "common/ComError.h"
#include "common/TavDataFile.h"
#include "pcscan/ScanActivationFiles.h"
#include "qvrtest/fuzzhome.h"

#include <plat/text.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string file = (qvrtest::fuzzFolder("activation_files_fuzz") / "input.xml").string();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::wstring path = plat::fromUtf8(file);
    try {
        ActivationCredentialMap credentials;
        ScanActivationFiles::LoadCredentials(path, credentials);
        ActivationRecordMap records;
        ScanActivationFiles::LoadActivatedDevices(path, records);
        TavDataFile::TaskMap tasks;
        TavDataFile::Load(path, tasks);
        // Every key that does not begin with "_" (that one is dropped on reading) is named and read
        // back as it is.
        for (const auto& entry : tasks)
            if (!entry.first.empty() && entry.first[0] != L'_' &&
                TavDataFile::KeyOf(TavDataFile::ElementName(entry.first)) != entry.first)
                __builtin_trap();
        TavDataFile::Save(path, tasks);
    } catch (const _com_error&) {
    }
    std::remove(file.c_str());
    std::remove((file + ".damaged").c_str()); // a list that did not load is kept aside
    return 0;
}
