// One HTML mail with inline pictures, as the alert mailers send it.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct SmtpInlineFile {
    std::string contentId;      // without the angle brackets
    std::filesystem::path file; // read when the mail is sent
    std::string mimeType = "image/png";
};

// A file sent as an attachment under its own name.
struct SmtpAttachment {
    std::filesystem::path file; // read when the mail is sent
    std::string mimeType = "application/octet-stream";
};

struct SmtpMessage {
    std::string fromName;    // display name of the sender; UTF-8
    std::string fromAddress; // envelope and header sender
    std::vector<std::string> to;
    std::string subject;                                      // UTF-8
    std::vector<std::pair<std::string, std::string>> headers; // further header fields
    std::string html;                                         // UTF-8 body
    std::vector<SmtpInlineFile> related;                      // pictures the body names by cid
    std::vector<SmtpAttachment> attachments;                  // files after the body, in order
};
