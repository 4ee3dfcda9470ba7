// The profile list of a scan settings document.
#include "ProfileList.h"

#include "XmlNodes.h"

#include <cstring>

namespace SXMLProtocolHelper {

// pcscansettings/profiles of the document, or null.
TiXmlElement* ProfilesNode(const TiXmlNode* doc)
{
    return FindPath(doc, {"pcscansettings", "profiles"});
}

// The index-th `profile` element of the list, or null.
TiXmlElement* NthProfile(const TiXmlNode* profiles, int index)
{
    if (!profiles)
        return nullptr;
    if (index < 0)
        index = 0;
    for (TiXmlElement* p = FirstChildElement(profiles, "profile"); p; p = p->NextSiblingElement("profile"))
        if (index-- == 0)
            return p;
    return nullptr;
}

// Removes the first DEFAULT profile and counts the profiles left.
int RemoveDefaultProfile(TiXmlNode* doc)
{
    TiXmlElement* profiles = ProfilesNode(doc);
    if (!profiles)
        return 0;
    for (TiXmlElement* p = FirstChildElement(profiles, "profile"); p; p = p->NextSiblingElement("profile")) {
        if (UpperAscii(AttributeText(p, "name")) == "DEFAULT") {
            profiles->RemoveChild(p);
            break;
        }
    }
    // Every profile left counts, also when the default one stood first.
    int count = 0;
    for (TiXmlElement* p = FirstChildElement(profiles, "profile"); p; p = p->NextSiblingElement("profile"))
        ++count;
    return count;
}

} // namespace SXMLProtocolHelper
