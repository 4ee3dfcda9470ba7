// Profile documents and processors for the processor's tests.
#pragma once

// Tests name only the profile values they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "S2PCScanProcessor.h"

#include <plat/com.h>

#include <cstring>
#include <map>
#include <string>

namespace s2pctest {

// The values one profile may set; empty ones are left out of the document.
struct Profile {
    std::string saveTo;
    std::string decoration;
    std::string prefix;
    std::string fileType;       // the old form: one type element with the format's text
    std::string actionType;     // actionaftersaving/type
    std::string application;    // actionaftersaving/application
    std::string notify, toEmail;
    std::string ocr, ocrLanguage, ocrFormat, deleteOnOcr;
    std::string imageType;
    std::string scanMethod;     // "Light Pixop" for the light session
    std::string keshen;         // keshenocrsupport's Value
    std::string apps;           // the applicationlist's entries
};

// The profile document with a DEFAULT profile first (the readers drop it) and the profile.
inline std::string ProfileText(const Profile& p)
{
    auto element = [](const char* name, const std::string& value) {
        return value.empty() ? std::string() : "<" + std::string(name) + ">" + value + "</" + name + ">";
    };
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><pcscansettings>";
    if (!p.scanMethod.empty())
        text += "<ScanMethod Value=\"" + p.scanMethod + "\"/>";
    if (!p.keshen.empty())
        text += "<keshenocrsupport Value=\"" + p.keshen + "\"/>";
    text += "<applicationlist>" + p.apps + "</applicationlist><profiles>";
    text += "<profile name=\"DEFAULT\"><basic><saveto>/nowhere</saveto></basic></profile>";
    text += "<profile name=\"Job\"><basic>" + element("imagetype", p.imageType) + "<format>" +
            element("type", p.fileType) + element("prefix", p.prefix) + element("decoration", p.decoration) +
            "</format><actionaftersaving>" + element("type", p.actionType) +
            element("application", p.application) + element("notify", p.notify) +
            element("toemail", p.toEmail) + "</actionaftersaving><ocr>" + element("enabled", p.ocr) +
            element("ocrlanguage", p.ocrLanguage) + element("ocrformat", p.ocrFormat) +
            element("deleteonocr", p.deleteOnOcr) + "</ocr>" + element("saveto", p.saveTo) +
            "</basic></profile></profiles></pcscansettings>";
    return text;
}

// A processor with the profile set (index 0, a record whose key path is given).
inline plat::com::ComPtr<CS2PCScanProcessor> MakeProcessor(const Profile& p, bool* set = nullptr,
                                                           const char* keyPath = "Software\\TavS2PC2\\0001")
{
    auto processor = plat::com::makeObject<CS2PCScanProcessor>();
    tagS2PC_ConnectionInfo record{};
    std::strncpy(record.arcDeviceRegPath, keyPath, sizeof record.arcDeviceRegPath - 1);
    std::string text = ProfileText(p);
    bool ok = processor->SetScanProfile(text, 0, &record);
    if (set)
        *set = ok;
    return processor;
}

} // namespace s2pctest
