// A temporary file of the fax dialogs ("nfp" ...) in a folder of its own that only this user
// reaches; both go with the object. The folder lies in the user's runtime folder, which the end of
// the session removes, and one left by a process that ended without its object (a logout's kill)
// is removed by the next object made.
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
    int lock_ = -1; // the folder, locked while the object lives
};
