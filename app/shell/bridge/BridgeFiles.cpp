#include "bridge/BridgeFiles.h"

#include <QFile>
#include <QUrl>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include "plat/text.h"
#include "plat/xml.h"

namespace fs = std::filesystem;

namespace {

constexpr qint64 kMaxFile = 64 << 20;

// Whether `inner` lies in `root` (both canonical).
bool isInside(const fs::path& inner, const fs::path& root)
{
    auto r = root.begin();
    auto i = inner.begin();
    for (; r != root.end(); ++r, ++i)
        if (i == inner.end() || *i != *r)
            return false;
    return true;
}

// Whether a name under a root is never served: credentials, the cache and the script log.
bool isRefusedName(const fs::path& relative)
{
    for (const fs::path& part : relative) {
        std::string name = plat::toLowerAscii(part.string());
        if (name == "cred.xml" || name == "cachemgr.xml" || name == "cachedfiles" || name == "scriptlog")
            return true;
    }
    return false;
}

// The MIME type by the file's extension.
QByteArray typeOf(const fs::path& file)
{
    std::string ext = plat::toLowerAscii(file.extension().string());
    if (ext == ".html" || ext == ".htm")
        return "text/html; charset=utf-8";
    if (ext == ".js")
        return "text/javascript; charset=utf-8";
    if (ext == ".css")
        return "text/css; charset=utf-8";
    if (ext == ".xml" || ext == ".xsl" || ext == ".xslt")
        return "application/xml";
    if (ext == ".png")
        return "image/png";
    if (ext == ".gif")
        return "image/gif";
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".svg")
        return "image/svg+xml";
    if (ext == ".ico")
        return "image/x-icon";
    return "application/octet-stream";
}

// The file's address as libxml2 resolves the references of a document against it: an escaped
// file URL, where a bare path with a blank or a letter beyond ASCII comes back escaped.
std::string fileUrl(const fs::path& file)
{
    return QUrl::fromLocalFile(QString::fromStdString(file.string())).toEncoded().toStdString();
}

// The file's bytes; none when it cannot be read or is too large to serve.
std::optional<QByteArray> readServed(const fs::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFile)
        return std::nullopt;
    return f.readAll();
}

// The href of a "<?xml-stylesheet ...?>" before the root element, empty when none.
std::string stylesheetOf(xmlDoc* doc)
{
    for (xmlNode* n = doc->children; n != nullptr && n->type != XML_ELEMENT_NODE; n = n->next) {
        if (n->type != XML_PI_NODE || plat::xml::str(n->name) != "xml-stylesheet")
            continue;
        std::string text = plat::xml::str(n->content);
        std::size_t at = text.find("href=");
        if (at == std::string::npos || at + 5 >= text.size())
            continue;
        char quote = text[at + 5];
        std::size_t end = text.find(quote, at + 6);
        if ((quote != '"' && quote != '\'') || end == std::string::npos)
            continue;
        return text.substr(at + 6, end - at - 6);
    }
    return {};
}

// The folder a transform may read from, for the loader below (the UI thread's only).
thread_local const fs::path* g_transformRoot = nullptr;

// Parses a stylesheet file into the transform's dictionary, as libxslt needs for imported and
// included stylesheets: no network, no entity substitution, and no document type at all.
xmlDocPtr parseIntoDictionary(const fs::path& file, xmlDictPtr dict)
{
    std::optional<QByteArray> bytes = readServed(file);
    if (!bytes)
        return nullptr;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (ctxt == nullptr)
        return nullptr;
    xmlDictFree(ctxt->dict);
    ctxt->dict = dict;
    xmlDictReference(dict);
    xmlDocPtr doc =
        xmlCtxtReadMemory(ctxt, bytes->constData(), static_cast<int>(bytes->size()), fileUrl(file).c_str(),
                          nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlFreeParserCtxt(ctxt);
    if (doc != nullptr && doc->intSubset != nullptr) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    return doc;
}

// Loads a document the stylesheet asks for: a local file in the transform's root, parsed safely.
xmlDocPtr loadInRoot(const xmlChar* uri, xmlDictPtr dict, int, void*, xsltLoadType type)
{
    if (g_transformRoot == nullptr || uri == nullptr)
        return nullptr;
    std::string name = plat::xml::str(uri);
    if (name.rfind("file:", 0) == 0) {
        const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(name), QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
            return nullptr;
        name = url.toLocalFile().toStdString();
    } else if (name.find(':') != std::string::npos) {
        return nullptr;
    }
    std::error_code ec;
    fs::path canonical = fs::canonical(name, ec);
    if (ec || !isInside(canonical, *g_transformRoot) ||
        isRefusedName(canonical.lexically_relative(*g_transformRoot)) || !fs::is_regular_file(canonical, ec))
        return nullptr;
    if (type == XSLT_LOAD_STYLESHEET && dict != nullptr)
        return parseIntoDictionary(canonical, dict);
    std::optional<QByteArray> bytes = readServed(canonical);
    if (!bytes)
        return nullptr;
    plat::xml::ParseResult parsed =
        plat::xml::parseMemory(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())),
                               {}, fileUrl(canonical).c_str());
    if (!parsed || parsed.doc->intSubset != nullptr)
        return nullptr;
    return parsed.doc.release();
}

// Frees libxslt's objects.
struct StyleDeleter {
    void operator()(xsltStylesheet* s) const { xsltFreeStylesheet(s); }
};
struct SecurityDeleter {
    void operator()(xsltSecurityPrefs* s) const { xsltFreeSecurityPrefs(s); }
};
struct ContextDeleter {
    void operator()(xsltTransformContext* c) const { xsltFreeTransformContext(c); }
};

} // namespace

// Keeps the folders in canonical form; folders that do not exist serve nothing.
BridgeFiles::BridgeFiles(fs::path pages, std::vector<fs::path> roots)
{
    std::error_code ec;
    pages_ = fs::weakly_canonical(pages, ec);
    roots.push_back(pages);
    for (const fs::path& r : roots) {
        fs::path c = fs::weakly_canonical(r, ec);
        if (!ec && !c.empty())
            roots_.push_back(c);
    }
}

// Page paths are plain names under the page folder.
std::optional<fs::path> BridgeFiles::ResolvePage(const std::vector<QString>& segments) const
{
    if (segments.empty())
        return std::nullopt;
    fs::path p = pages_;
    for (const QString& s : segments) {
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..") ||
            s.contains(QLatin1Char('/')) || s.contains(QLatin1Char('\\')) || s.contains(QChar(0)))
            return std::nullopt;
        p /= s.toStdString();
    }
    std::optional<fs::path> file = Check(p);
    if (file && !isInside(*file, pages_))
        return std::nullopt;
    return file;
}

// A full path is served when it lands in one of the roots.
std::optional<fs::path> BridgeFiles::ResolveFile(const fs::path& path) const
{
    if (!path.is_absolute() || path.string().find('\0') != std::string::npos)
        return std::nullopt;
    return Check(path);
}

// Follows every link, then checks the place and the names.
std::optional<fs::path> BridgeFiles::Check(const fs::path& path) const
{
    std::error_code ec;
    fs::path canonical = fs::canonical(path, ec);
    if (ec || !fs::is_regular_file(canonical, ec))
        return std::nullopt;
    const fs::path* root = RootOf(canonical);
    if (root == nullptr || isRefusedName(canonical.lexically_relative(*root)))
        return std::nullopt;
    return canonical;
}

// The first root that holds the path.
const fs::path* BridgeFiles::RootOf(const fs::path& canonical) const
{
    for (const fs::path& r : roots_)
        if (isInside(canonical, r))
            return &r;
    return nullptr;
}

// Reads the file; XML naming a stylesheet becomes HTML.
std::optional<BridgeFiles::Content> BridgeFiles::Load(const fs::path& file) const
{
    std::optional<QByteArray> bytes = readServed(file);
    if (!bytes)
        return std::nullopt;
    Content c{*bytes, typeOf(file), false};
    c.html = c.type.startsWith("text/html");
    if (plat::toLowerAscii(file.extension().string()) == ".xml") {
        bool refused = false;
        std::optional<QByteArray> html = Transform(file, c.body, refused);
        if (refused)
            return std::nullopt;
        if (html) {
            c.body = *html;
            c.type = "text/html; charset=utf-8";
            c.html = true;
        }
    }
    return c;
}

// Runs libxslt with documents only from the XML's own root, no network, no writing, no DTD.
std::optional<QByteArray> BridgeFiles::Transform(const fs::path& file, const QByteArray& bytes,
                                                 bool& refused) const
{
    plat::xml::ParseResult parsed =
        plat::xml::parseMemory(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                               {}, fileUrl(file).c_str());
    if (!parsed || parsed.doc->intSubset != nullptr) {
        refused = parsed.doc != nullptr;
        return std::nullopt;
    }
    std::string href = stylesheetOf(parsed.doc.get());
    if (href.empty())
        return std::nullopt;
    refused = true;
    const fs::path* root = RootOf(file);
    if (root == nullptr || href.find(':') != std::string::npos)
        return std::nullopt;
    std::optional<fs::path> sheetFile = Check(file.parent_path() / href);
    if (!sheetFile || RootOf(*sheetFile) != root)
        return std::nullopt;
    g_transformRoot = root;
    xsltSetLoaderFunc(loadInRoot);
    std::unique_ptr<xsltStylesheet, StyleDeleter> sheet;
    if (xmlDocPtr sheetDoc =
            loadInRoot(plat::xml::xs(sheetFile->c_str()), nullptr, 0, nullptr, XSLT_LOAD_START)) {
        sheet.reset(xsltParseStylesheetDoc(sheetDoc));
        if (!sheet)
            xmlFreeDoc(sheetDoc);
    }
    std::optional<QByteArray> out;
    std::unique_ptr<xsltSecurityPrefs, SecurityDeleter> prefs(xsltNewSecurityPrefs());
    if (sheet && prefs) {
        for (xsltSecurityOption o : {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                     XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
            xsltSetSecurityPrefs(prefs.get(), o, xsltSecurityForbid);
        std::unique_ptr<xsltTransformContext, ContextDeleter> ctx(
            xsltNewTransformContext(sheet.get(), parsed.doc.get()));
        if (ctx && xsltSetCtxtSecurityPrefs(prefs.get(), ctx.get()) == 0) {
            plat::xml::DocPtr result(
                xsltApplyStylesheetUser(sheet.get(), parsed.doc.get(), nullptr, nullptr, nullptr, ctx.get()));
            xmlChar* text = nullptr;
            int length = 0;
            if (result && ctx->state == XSLT_STATE_OK &&
                xsltSaveResultToString(&text, &length, result.get(), sheet.get()) == 0) {
                out = QByteArray(reinterpret_cast<const char*>(text), length);
                refused = false;
            }
            xmlFree(text);
        }
    }
    xsltSetLoaderFunc(nullptr);
    g_transformRoot = nullptr;
    return out;
}
