// One user's flood of a fax pipe, for the pipes' tests. A child process of the test, acting as
// another user, opens several connections to the pipe at once; each sends one message of the size
// asked, part after part as fast as the pipe takes them, until the message is whole or the server
// answered; the child then says what each connection was answered. The test runs the child through
// a DISABLED_ test of its own that calls RunFloodChild, and reads its own peak resident memory.
#pragma once

#include "faxcommon/FaxPipeMessage.h"

#include <plat/pipe.h>

#include "qvrtest/child.h"
#include "qvrtest/otheruser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace pipeflood {

// What the child sends on each connection: a message of `total` bytes (at least a request block)
// whose first word is the command. With faxes, connection i's block names faxes[i]; an upload's has
// an image header behind it, the image being the rest of the message.
struct Flood {
    std::filesystem::path socket;
    std::size_t connections = 8;
    std::uint64_t total = 0;
    std::uint32_t command = 0;
    std::vector<std::uint32_t> faxes;
};

// The child's environment for the flood.
inline std::map<std::string, std::string> FloodEnvironment(const Flood& f)
{
    std::string faxes;
    for (std::uint32_t id : f.faxes)
        faxes += (faxes.empty() ? "" : ",") + std::to_string(id);
    return {{"QVR_CHILD_ROLE", "flood"},
            {"QVR_SOCKET", f.socket.string()},
            {"QVR_FLOOD", std::to_string(f.connections)},
            {"QVR_FLOOD_TOTAL", std::to_string(f.total)},
            {"QVR_FLOOD_COMMAND", std::to_string(f.command)},
            {"QVR_FLOOD_FAXES", faxes}};
}

// The first bytes of connection i's message.
inline std::string FloodHead(std::uint32_t command, std::uint64_t total, const std::uint32_t* fax)
{
    std::string head(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(head, 0, command);
    if (fax)
        faxpipe::PutU32(head, 4, *fax);
    if (fax && (command == faxpipe::FAXWATCH_CMD_SET_IMAGE || command == faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE)) {
        std::string image(16, '\0');
        faxpipe::PutU32(image, 0, 16);
        faxpipe::PutU32(image, 4, static_cast<std::uint32_t>(total - faxpipe::kRequestSize - 16));
        head += image;
    }
    return head;
}

// One connection's message, as it goes: the answer's pipe status and the word at offset 8 of its
// payload (0 when it has none), and how many bytes went before it came.
struct Answer {
    std::uint32_t status = 0;
    std::uint32_t result = 0;
    std::uint64_t sent = 0;
    bool answered = false;
};

inline Answer SendFloodMessage(plat::PipeConnection& pipe, const std::string& head, std::uint64_t total)
{
    using namespace faxpipe;
    Answer a;
    const std::uint64_t count = (total + kPartPayloadSize - 1) / kPartPayloadSize;
    std::string part(kPipeMessageSize, 'f');
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = i * kPartPayloadSize;
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>(kPartPayloadSize, total - at));
        part.resize(kPipeHeaderSize + length, 'f');
        FaxPipeHeader h;
        h.sequence = 7;
        h.payloadLength = static_cast<std::uint16_t>(length);
        h.partIndex = static_cast<std::uint32_t>(i);
        h.partCount = static_cast<std::uint32_t>(count);
        WritePipeHeader(part, h);
        if (at < head.size())
            part.replace(kPipeHeaderSize, std::min<std::size_t>(length, head.size() - at), head, at,
                         std::min<std::size_t>(length, head.size() - at));
        // An answer before the last part ends the sending.
        char b[4];
        if (pipe.peek(b, sizeof b) != 0 || pipe.send(part, 10000) != ERROR_SUCCESS)
            break;
        a.sent += length;
        std::fill(part.begin() + kPipeHeaderSize, part.end(), 'f');
    }
    std::string reply;
    if (pipe.receive(reply, kPipeMessageSize, 30000) == ERROR_SUCCESS && reply.size() >= kPipeHeaderSize) {
        a.answered = true;
        a.status = ReadPipeHeader(reply).status;
        if (reply.size() >= kPipeHeaderSize + 12)
            a.result = GetU32(reply, kPipeHeaderSize + 8);
    }
    return a;
}

// The child's side: every connection sends at once, then one line each,
// "answer <i> <status> <result> <bytes sent>" (hexadecimal status and result, or "none"), and
// "flooded". It stays until the test ends it.
inline void RunFloodChild()
{
    const std::filesystem::path socket = std::getenv("QVR_SOCKET");
    if (!qvrtest::becomeOtherUserIn(socket.parent_path())) {
        qvrtest::childSay("cannot act as another user");
        _exit(1);
    }
    const std::size_t n = std::stoul(std::getenv("QVR_FLOOD"));
    const std::uint64_t total = std::stoull(std::getenv("QVR_FLOOD_TOTAL"));
    const std::uint32_t command = static_cast<std::uint32_t>(std::stoul(std::getenv("QVR_FLOOD_COMMAND")));
    std::vector<std::uint32_t> faxes;
    std::stringstream list(std::getenv("QVR_FLOOD_FAXES"));
    for (std::string id; std::getline(list, id, ',');)
        faxes.push_back(static_cast<std::uint32_t>(std::stoul(id)));
    std::vector<plat::PipeConnection> pipes;
    for (std::size_t i = 0; i < n; ++i)
        pipes.emplace_back(qvrtest::connectSeqPacketHere(socket.filename()));
    std::vector<Answer> answers(n);
    std::vector<std::thread> senders;
    for (std::size_t i = 0; i < n; ++i)
        senders.emplace_back([&, i] {
            answers[i] = SendFloodMessage(
                pipes[i], FloodHead(command, total, i < faxes.size() ? &faxes[i] : nullptr), total);
        });
    for (std::thread& t : senders)
        t.join();
    for (std::size_t i = 0; i < n; ++i) {
        char line[128];
        if (answers[i].answered)
            std::snprintf(line, sizeof line, "answer %zu %08X %08X %llu", i, answers[i].status,
                          answers[i].result, static_cast<unsigned long long>(answers[i].sent));
        else
            std::snprintf(line, sizeof line, "answer %zu none none %llu", i,
                          static_cast<unsigned long long>(answers[i].sent));
        qvrtest::childSay(line);
    }
    qvrtest::childSay("flooded");
    ::sleep(60);
    _exit(0);
}

// How many of the child's connections were answered so, in its output.
inline std::size_t Answered(const std::string& output, std::uint32_t status, std::uint32_t result)
{
    char want[32];
    std::snprintf(want, sizeof want, " %08X %08X ", status, result);
    std::size_t count = 0;
    for (std::size_t at = output.find(want); at != std::string::npos; at = output.find(want, at + 1))
        ++count;
    return count;
}

// The most this process has held resident so far, in MB.
inline long PeakResidentMb()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    return -1;
}

} // namespace pipeflood
