// An append-only log file shared with other processes; lines are UTF-16LE without a byte-order mark.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Creates the folder and opens the file for appending, creating it when missing.
    bool Open(const std::filesystem::path& file);
    // Creates the file anew, empty, and opens it for appending.
    bool Recreate(const std::filesystem::path& file);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    // The file's current size in bytes (0 when unknown).
    std::int64_t Size() const;
    // Writes the text as UTF-16LE in one write; returns the bytes written.
    std::int64_t Write(const std::wstring& text);

private:
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
};
