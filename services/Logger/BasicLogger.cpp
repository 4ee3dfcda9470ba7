#include "BasicLogger.h"

#include "DebugViewAppender.h"
#include "LoggerSystem.h"
#include "LoggerXml.h"
#include "RollingFileAppender.h"
#include "SimpleFileAppender.h"
#include "common/CriticalSectionLock.h"
#include "plat/clock.h"
#include "plat/path.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace {

constexpr std::size_t kMaxPathChars = 259;

// The attribute of an element, empty when missing.
std::wstring attributeOf(xmlNode* n, const char* name)
{
    std::wstring v;
    MsXmlWrapper::GetAttribute(n, plat::fromUtf8(name), v);
    return v;
}

} // namespace

// Stores the expanded path and the interval; nothing is read until the first message.
BasicLogger::BasicLogger(const std::wstring& configFile, std::int32_t timeout)
    : configPath_(loggersys::expandEnvironment(configFile, kMaxPathChars)), refreshInterval_(timeout),
      defaultLevel_(0), loggingOn_(false), lastRead_(-1)
{
}

BasicLogger::~BasicLogger() = default;

// Re-reads the switch and levels when the interval has passed; builds the appenders at the first read.
void BasicLogger::Refresh()
{
    std::uint32_t now = plat::tickCount();
    bool firstRead = lastRead_ < 1;
    if (!firstRead) {
        std::int32_t elapsed = static_cast<std::int32_t>(now - static_cast<std::uint32_t>(lastRead_));
        if (elapsed <= refreshInterval_)
            return;
    }
    lastRead_ = now;
    componentLevels_.clear();
    defaultLevel_ = 0;

    MsXmlWrapper doc(plat::toWide(loggersys::toPath(configPath_)), true);
    if (!doc.IsLoaded())
        return;
    std::wstring dolog;
    doc.SelectText(L"/logger/logconfig/dolog", dolog);
    loggingOn_ = dolog == L"1";

    XmlDocumentPtr d = doc.GetDocument();
    for (xmlNode* n = plat::xml::selectSingle(d.get(), "/logger/logconfig/components/component");
         n != nullptr; n = n->next) {
        if (n->type != XML_ELEMENT_NODE || plat::xml::str(n->name) != "component")
            continue;
        std::wstring name = plat::toLowerAscii(attributeOf(n, "name"));
        std::int32_t level = loggerxml::leadingNumber(attributeOf(n, "level"));
        if (name == L"all")
            defaultLevel_ = level;
        else
            componentLevels_[name] = level;
    }
    if (firstRead)
        BuildAppenders(doc);
}

// Creates one appender per known child of the first appender section, in document order.
void BasicLogger::BuildAppenders(const MsXmlWrapper& doc)
{
    appenders_.clear();
    XmlDocumentPtr d = doc.GetDocument();
    xmlNode* section = plat::xml::selectSingle(d.get(), "/logger/appender");
    if (section == nullptr)
        return;
    for (xmlNode* n = section->children; n != nullptr; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        std::wstring kind = plat::toLowerAscii(plat::fromUtf8(plat::xml::str(n->name)));
        std::unique_ptr<IAppender> a;
        if (kind == L"rollingfileappender")
            a = std::make_unique<RollingFileAppender>();
        else if (kind == L"simplefileappender")
            a = std::make_unique<SimpleFileAppender>();
        else if (kind == L"debugviewappender")
            a = std::make_unique<DebugViewAppender>();
        else
            continue;
        a->Configure(plat::fromUtf8(plat::xml::serializeNode(n)));
        appenders_.push_back(std::move(a));
    }
}

// Accepts the message when logging is on and the component's level lets it through.
bool BasicLogger::Log(const std::wstring& component, int level, const std::wstring& message)
{
    CriticalSectionLock l(lock_);
    try {
        Refresh();
        if (!loggingOn_)
            return false;
        std::int32_t configured = defaultLevel_;
        if (!componentLevels_.empty()) {
            auto it = componentLevels_.find(plat::toLowerAscii(component));
            if (it != componentLevels_.end())
                configured = it->second;
        }
        if (configured < level)
            return false;
        for (auto& a : appenders_)
            a->Append(component, level, message);
        return true;
    } catch (...) {
        return false;
    }
}
