// A temporary file of the fax dialogs ("nfp" ...) in a folder of its own that only this user
// reaches; both go with the object.
#pragma once

#include <filesystem>

class NfpTempFile {
public:
    NfpTempFile();
    ~NfpTempFile();
    NfpTempFile(const NfpTempFile&) = delete;
    NfpTempFile& operator=(const NfpTempFile&) = delete;

    // Empty when no file could be made.
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};
