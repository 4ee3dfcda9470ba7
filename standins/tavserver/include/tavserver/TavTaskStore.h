// The device-task server's task files: each user's saved tasks byte for byte, with the next task
// number, in a 0600 file of that user's own beside the task file's name ("tasks-<uid>.dat" for
// "tasks.dat"), so one user's calls rewrite only that user's file and a damaged file loses no other
// user's tasks. The number is also kept in a small file beside them, so that a damaged file (kept
// aside, never overwritten) does not bring numbers back into use. A task file of the older form,
// every user's tasks in one file at the task file's own name, is read once and split.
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

    // Reads every user's file; a damaged one (kept aside) gives none of its tasks. The next number
    // is never below one the number file or a task holds.
    Contents Load();
    // Writes the number file and the owner's file, each replaced whole, from the tasks of `contents`
    // that are the owner's; false when either failed.
    bool Save(const Contents& contents, std::uint32_t owner);
    // The file of one user's tasks.
    std::filesystem::path UserFile(std::uint32_t owner) const;

private:
    std::filesystem::path nextFile() const;
    bool saveUser(const Contents& contents, std::uint32_t owner);
    void loadFile(const std::filesystem::path& file, std::optional<std::uint32_t> owner, Contents& into);

    std::filesystem::path file_;
};
