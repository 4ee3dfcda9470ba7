#include "Fax2PCCapability.h"

#include "common/FunctionTrace.h"
#include "pluginframe/PluginModule.h"

#include <plat/text.h>
#include <plat/xml.h>

// The product identity and the two fax switches; only a node's presence counts for the switches.
void Fax2PCCapability::ParseCapability()
{
    FunctionTrace trace(PluginModule::Logger(), PluginModule::Component(),
                        L"Fax2PCCapability::ParseCapability");
    if (document.empty())
        return;
    auto parsed = plat::xml::parseMemory(plat::toUtf8(document));
    if (!parsed)
        return;
    xmlDoc* doc = parsed.doc.get();
    auto text = [doc](const char* path, std::wstring& field) {
        if (xmlNode* node = plat::xml::selectSingle(doc, path))
            field = plat::fromUtf8(plat::xml::textOf(node));
    };
    text("//DeviceCapability/ProductInfo/Vid", Vid);
    text("//DeviceCapability/ProductInfo/Pid", Pid);
    VidPid = Vid + Pid;
    text("//DeviceCapability/ProductInfo/MDL", MDL);
    pcFax = plat::xml::selectSingle(doc, "//DeviceCapability/SoftwareInterfaceInfo/RADOR") != nullptr;
    multiForward = plat::xml::selectSingle(
                       doc, "//DeviceCapability/SoftwareInterfaceInfo/Fax2PC/MultiForwardSupport") != nullptr;
}
