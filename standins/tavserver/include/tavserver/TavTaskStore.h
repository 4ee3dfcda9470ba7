// The device-task server's task file: the saved tasks byte for byte and the next task number, in a
// 0600 file of the machine data folder. The number is also kept in a small file beside it, so that a
// damaged task file (kept aside, never overwritten) does not bring numbers back into use.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavserver/TavTask.h"

class TavTaskStore {
public:
    struct Contents {
        ULONG nextId = 1;
        std::vector<TavTask> tasks;
    };

    // The file's bytes for the contents.
    static std::string Serialize(const Contents& contents);
    // The contents of the file's bytes; none when they are damaged in any way.
    static std::optional<Contents> Parse(std::string_view bytes);

    explicit TavTaskStore(std::filesystem::path file) : file_(std::move(file)) {}
    // The default place: TavServer/tasks.dat in the machine data folder.
    static std::filesystem::path DefaultFile();

    // Reads the file; nothing when there is none or it is damaged (then kept aside). The next
    // number is never below one the number file or a task holds.
    Contents Load();
    // Writes the number file and the task file, each replaced whole; false when either failed.
    bool Save(const Contents& contents);

private:
    std::filesystem::path nextFile() const;

    std::filesystem::path file_;
};
