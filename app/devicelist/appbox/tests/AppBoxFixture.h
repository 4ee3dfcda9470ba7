// Test support: a configuration store holding a built-in list, and the stored arrangement read back.
#pragma once

#include "ConfigHome.h"
#include "UIConfigMgr.h"
#include "appbox/CommonFunctionConfig.h"
#include "commands/ReqCmdMgr.h"
#include "common/MsXmlWrapper.h"
#include "plat/text.h"
#include "plat/xml.h"

#include <memory>
#include <string>
#include <vector>

namespace appboxtest {

// A built-in function element; reqmnt, when given, is one requirement of its actions.
inline std::string builtin(const std::string& id, const std::string& name, const std::string& reqmnt = "",
                           const std::string& extra = "")
{
    std::string actions = "<actions><actioninfo><action type=\"Navigate\"><screenid>" + id +
                          "</screenid></action></actioninfo>";
    if (!reqmnt.empty())
        actions += "<reqmnts>" + reqmnt + "</reqmnts>";
    return "<function id=\"" + id + "\" name=\"" + name + "\" desc=\"d\" icon=\"" + id + ".bmp\" " + extra +
           ">" + actions + "</actions></function>";
}

// A requirement that holds (the shell exists) or fails.
inline std::string fileExists(bool holds)
{
    return std::string("<reqmnt type=\"FileExist\" param=\"") + (holds ? "/bin/sh" : "/no/such/file") +
           "\"/>";
}

// One arrangement entry as the writer gives it.
struct Entry {
    std::string section; // "applicationbox" or "applicationlist"
    std::string id;
    std::string name;
    std::string position;
    std::string applicationPath;
    std::string isQvrCommonApp;
    std::string isDirectLaunch;
    std::string isUnremovableApp;
    int children = 0;
};

// The stored arrangement's entries in document order.
inline std::vector<Entry> storedEntries()
{
    std::wstring xml;
    if (UIConfigMgr::Instance()->GetUserConfigData(L"UI", L"commonfunctions", xml) != 0)
        return {};
    MsXmlWrapper doc(xml, false);
    std::vector<Entry> out;
    for (xmlNode* section : plat::xml::childElements(plat::xml::rootElement(doc.GetDocument().get())))
        for (xmlNode* f : plat::xml::childElements(section)) {
            Entry e;
            e.section = plat::xml::nameOf(section);
            plat::xml::attribute(f, "id", e.id);
            plat::xml::attribute(f, "name", e.name);
            plat::xml::attribute(f, "position", e.position);
            plat::xml::attribute(f, "applicationpath", e.applicationPath);
            plat::xml::attribute(f, "isqvrcommonapp", e.isQvrCommonApp);
            plat::xml::attribute(f, "isdirectlaunch", e.isDirectLaunch);
            plat::xml::attribute(f, "isunremovableapp", e.isUnremovableApp);
            for (xmlNode* c : plat::xml::childElements(f)) {
                (void)c;
                ++e.children;
            }
            out.push_back(e);
        }
    return out;
}

// "section:name@position" of every stored entry, for compact comparisons.
inline std::vector<std::string> storedPlaces()
{
    std::vector<std::string> out;
    for (const Entry& e : storedEntries())
        out.push_back((e.section == "applicationbox" ? "box:" : "list:") + e.name + "@" + e.position);
    return out;
}

// Stores an arrangement text as the user's.
inline void storeArrangement(const std::string& xml)
{
    std::wstring value = plat::fromUtf8(xml);
    UIConfigMgr::Instance()->SetUserConfigData(L"UI", L"commonfunctions", value);
}

// An arrangement function element.
inline std::string arranged(const std::string& name, int position, const std::string& extra = "")
{
    return "<function name=\"" + name + "\" isqvrcommonapp=\"1\" position=\"" + std::to_string(position) +
           "\" " + extra + "/>";
}

// A user program's arrangement element.
inline std::string program(const std::string& id, const std::string& name, int position,
                           const std::string& path, const std::string& directLaunch = "1",
                           const std::string& inner = "")
{
    return "<function id=\"" + id + "\" name=\"" + name + "\" desc=\"\" icon=\"" + name +
           ".bmp\" applicationpath=\"" + path +
           "\" isuseraddedapp=\"1\" isqvrcommonapp=\"0\" isdirectlaunch=\"" + directLaunch +
           "\" isunremovableapp=\"0\" position=\"" + std::to_string(position) +
           "\" islocalized=\"0\" showinhome=\"0\">" + inner + "</function>";
}

// An arrangement document of the two sections.
inline std::string arrangement(const std::string& box, const std::string& list = "")
{
    return "<commonfunctions><applicationbox>" + box + "</applicationbox><applicationlist>" + list +
           "</applicationlist></commonfunctions>";
}

// The store with a built-in list in its shared file, plus extra UI entries.
class Store {
public:
    explicit Store(const std::string& functions, const std::string& extra = "")
        : home_(uiSection("<commonfunctions>" + functions + "</commonfunctions>" + extra))
    {
        UIConfigMgr::DeleteInstance();
    }
    ~Store() { UIConfigMgr::DeleteInstance(); }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

private:
    ConfigHome home_;
};

// One reload as the panel does it.
inline void reload(CommonFunctionConfig& config)
{
    config.LoadCommonFunctions();
    config.LoadUserFunctions();
    config.Store();
}

} // namespace appboxtest
