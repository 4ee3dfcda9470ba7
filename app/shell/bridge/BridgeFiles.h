// What the bridge serves from disk: pages under the page folder, and files of a few program folders
// by their full path; never credentials, caches or logs, nothing outside (links followed first).
// XML that names a stylesheet is transformed and served as HTML.
#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <optional>
#include <vector>

class BridgeFiles {
public:
    // `pages` is the page folder; `roots` the folders whose files may be served by full path
    // (the page folder is always one of them).
    BridgeFiles(std::filesystem::path pages, std::vector<std::filesystem::path> roots);

    // A file's bytes and type as served.
    struct Content {
        QByteArray body;
        QByteArray type;
        bool html = false;
    };

    // The file of a page path (segments under the page folder); empty when refused.
    std::optional<std::filesystem::path> ResolvePage(const std::vector<QString>& segments) const;
    // The file of a full path; empty when refused.
    std::optional<std::filesystem::path> ResolveFile(const std::filesystem::path& path) const;
    // Reads a resolved file, transforming XML that names a stylesheet; empty when it cannot be served.
    std::optional<Content> Load(const std::filesystem::path& file) const;

private:
    // The canonical file when it is a regular file inside a root and not a refused name.
    std::optional<std::filesystem::path> Check(const std::filesystem::path& path) const;
    // The root holding a canonical path, or null.
    const std::filesystem::path* RootOf(const std::filesystem::path& canonical) const;
    // Transforms an XML document by the stylesheet it names; empty when it names none.
    std::optional<QByteArray> Transform(const std::filesystem::path& file, const QByteArray& bytes,
                                        bool& refused) const;

    std::filesystem::path pages_;
    std::vector<std::filesystem::path> roots_;
};
