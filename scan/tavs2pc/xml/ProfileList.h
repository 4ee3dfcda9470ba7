// The profile list of a scan settings document (pcscansettings/profiles): addressing a profile by
// its index and removing the configuration's default profile.
#pragma once

#include <tinyxml.h>

namespace SXMLProtocolHelper {

// pcscansettings/profiles of the document, or null.
TiXmlElement* ProfilesNode(const TiXmlNode* doc);
// The index-th `profile` element of the list (from 0, counting `profile` elements only; a negative
// index gives the first); null when there is none.
TiXmlElement* NthProfile(const TiXmlNode* profiles, int index);
// Removes the first profile whose name reads "DEFAULT" in any case and answers how many profiles
// the list keeps (0 without a list).
int RemoveDefaultProfile(TiXmlNode* doc);

} // namespace SXMLProtocolHelper
