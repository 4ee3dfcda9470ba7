// alerttimerinfo.xml: per timer node ("DeviceAlert", "EmailAlert") the task number and interval
// of its custom timer task (element custommontask) and of its merge task (mergemontask), as the
// attributes taskid and pollinginterval. A file that does not parse, or has another root than
// alerttimer, is kept aside and made again when something is saved; a node or task element that
// is missing is added.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "plat/types.h"

class AlertTimerFile {
public:
    static constexpr const char* kCustomTask = "custommontask";
    static constexpr const char* kMergeTask = "mergemontask";

    // What one task element holds: each value only when its attribute has leading digits.
    struct Entry {
        std::optional<ULONG> taskId;
        std::optional<ULONG> intervalMs;
    };

    // The file in a folder's AlertSetting sub-folder (the suite's data folder by default).
    static std::filesystem::path FileIn(const std::filesystem::path& folder);
    static std::filesystem::path DefaultFile();

    explicit AlertTimerFile(std::filesystem::path file) : file_(std::move(file)) {}
    const std::filesystem::path& path() const { return file_; }

    // The entry of //alerttimer/<node>/<element>; empty when the file, node or element is missing.
    Entry Load(std::string_view node, std::string_view element) const;
    // The same from a document's bytes.
    static Entry Parse(std::string_view bytes, std::string_view node, std::string_view element);
    // Writes both attributes in decimal; false when the file cannot be written.
    bool Save(std::string_view node, std::string_view element, ULONG taskId, ULONG intervalMs);

private:
    std::filesystem::path file_;
};
