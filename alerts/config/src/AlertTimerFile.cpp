#include "AlertTimerFile.h"

#include <fstream>
#include <iterator>

#include "common/FileUtil.h"
#include "plat/keepaside.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"

namespace fs = std::filesystem;

namespace {

// The leading decimal digits of an attribute; none when it has none or they do not fit.
std::optional<ULONG> number(const xmlNode* n, const char* name)
{
    std::string text;
    if (!plat::xml::attribute(n, name, text))
        return std::nullopt;
    unsigned long long v = 0;
    std::size_t digits = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > 0xFFFFFFFFull)
            return std::nullopt;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return static_cast<ULONG>(v);
}

// The task element below the node of a parsed document; null when missing.
xmlNode* taskElement(xmlDoc* doc, std::string_view node, std::string_view element)
{
    xmlNode* root = plat::xml::rootElement(doc);
    if (root == nullptr || !plat::xml::isElementNamed(root, "alerttimer"))
        return nullptr;
    xmlNode* n = plat::xml::firstChildElement(root, node);
    return n ? plat::xml::firstChildElement(n, element) : nullptr;
}

// The node with both task elements, their attributes empty.
xmlNode* appendNode(xmlNode* root, std::string_view node)
{
    xmlNode* n = plat::xml::appendElement(root, std::string(node));
    for (const char* element : {AlertTimerFile::kCustomTask, AlertTimerFile::kMergeTask}) {
        xmlNode* e = plat::xml::appendElement(n, element);
        plat::xml::setAttribute(e, "taskid", "");
        plat::xml::setAttribute(e, "pollinginterval", "");
    }
    return n;
}

} // namespace

// <folder>/AlertSetting/alerttimerinfo.xml.
fs::path AlertTimerFile::FileIn(const fs::path& folder)
{
    return folder / "AlertSetting" / "alerttimerinfo.xml";
}

// In the suite's data folder.
fs::path AlertTimerFile::DefaultFile()
{
    return FileIn(fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())));
}

// Both attributes of the element.
AlertTimerFile::Entry AlertTimerFile::Parse(std::string_view bytes, std::string_view node,
                                            std::string_view element)
{
    plat::xml::ParseResult r = plat::xml::parseMemory(bytes, {.dropBlanks = true});
    if (!r)
        return {};
    const xmlNode* e = taskElement(r.doc.get(), node, element);
    if (e == nullptr)
        return {};
    return {number(e, "taskid"), number(e, "pollinginterval")};
}

// The file's element; nothing for a missing or damaged file.
AlertTimerFile::Entry AlertTimerFile::Load(std::string_view node, std::string_view element) const
{
    std::ifstream in(file_, std::ios::binary);
    if (!in)
        return {};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Parse(bytes, node, element);
}

// The file as it is with the node and element added when missing, or a new document in place of
// a damaged one (kept aside).
bool AlertTimerFile::Save(std::string_view node, std::string_view element, ULONG taskId, ULONG intervalMs)
{
    std::error_code ec;
    plat::xml::ParseResult r;
    if (fs::exists(file_, ec)) {
        r = plat::xml::parseDocumentFile(file_);
        xmlNode* root = r ? plat::xml::rootElement(r.doc.get()) : nullptr;
        if (root == nullptr || !plat::xml::isElementNamed(root, "alerttimer")) {
            plat::tracef("AlertTimerFile: %s is kept aside", plat::keepAside(file_).c_str());
            r = {};
        }
    }
    if (!r)
        r = plat::xml::parseMemory("<alerttimer/>");
    if (!r)
        return false;
    xmlNode* root = plat::xml::rootElement(r.doc.get());
    xmlNode* n = plat::xml::firstChildElement(root, node);
    if (n == nullptr)
        n = appendNode(root, node);
    xmlNode* e = plat::xml::firstChildElement(n, element);
    if (e == nullptr)
        e = plat::xml::appendElement(n, std::string(element));
    plat::xml::setAttribute(e, "taskid", std::to_string(taskId));
    plat::xml::setAttribute(e, "pollinginterval", std::to_string(intervalMs));
    fs::create_directories(file_.parent_path(), ec);
    return plat::xml::saveFile(r.doc.get(), file_);
}
