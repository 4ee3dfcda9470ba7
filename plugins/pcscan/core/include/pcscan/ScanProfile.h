// One scan profile of the selected device: what to scan, where and how to save it, what to do
// afterwards and the image processing; read from a profile document and written as the stored form
// (the configuration file) or the page form (the settings page), both over the profile template.
// The settings plug-in's profiles read against its profile manager; the configuration server's
// against a source of its own, with its reading rules.
#pragma once

#include <string>

#include "pcscan/OutputFormatTable.h"
#include "pcscan/WatermarkInfo.h"

class MsXmlWrapper;
class ScanDeviceCaps;

class ScanProfile {
public:
    // What a profile reads and writes against: the device's capabilities and its output formats.
    class Source {
    public:
        virtual ~Source() = default;
        virtual const ScanDeviceCaps& Caps() const = 0;
        virtual void BuildOutputFormatTable(OutputFormatTable& table) const = 0;
    };
    // Where the readings of the two holders of profiles differ.
    struct ReadRules {
        // A listed option that the document lacks takes the device's default.
        bool enumDefaults = true;
        // The custom size is read only for a profile of the custom size.
        bool customSizeOnlyWhenSelected = false;
        // A document without a duplex element leaves it empty, not as it was.
        bool duplexCleared = false;
        // The watermark's style and angle type stay as stored, not turned into names.
        bool watermarkAsStored = false;
    };

    // A profile of the settings plug-in's profile manager.
    explicit ScanProfile(const std::wstring& templateText) : templateXml(templateText) {}
    // A profile of another source, read by its rules.
    ScanProfile(const std::wstring& templateText, const Source& source, const ReadRules& rules)
        : templateXml(templateText), source_(&source), rules_(rules)
    {
    }
    ScanProfile(const ScanProfile&) = default;
    ScanProfile& operator=(const ScanProfile&) = default;

    // Sets the members from a profile document, with device and fixed defaults; nothing when the
    // text does not parse.
    void ReadXml(const std::wstring& xml);
    // The same from a loaded profile document.
    void ReadDocument(MsXmlWrapper& doc);
    // The stored form; may fill empty custom sizes and JPEG and PDF qualities. Empty when the
    // template does not parse.
    std::wstring GetStoredXml();
    // The page form, with values the device cannot take replaced by its defaults and the labels
    // added. Empty when the template does not parse.
    std::wstring GetPageXml();
    // The quality of one output format, found under the key, "IMG_" + key or "OCR_" + key.
    bool SetFormatQuality(const std::wstring& key, const std::wstring& quality);
    bool GetFormatQuality(const std::wstring& key, std::wstring& quality) const;

    std::wstring name;
    std::wstring displayName;
    std::wstring imageType;
    std::wstring resolution;
    std::wstring scanSize;
    std::wstring customWidth;
    std::wstring customHeight;
    std::wstring customUnit;
    std::wstring duplex;
    std::wstring saveTo;
    std::wstring originalType;
    std::wstring darkness;
    std::wstring orientation;
    std::wstring quality;
    std::wstring filePrefix;
    std::wstring fileDecoration;
    std::wstring selectedFormat;
    std::wstring defaultQuality;
    OutputFormatTable formats;
    std::wstring ocrLanguage;
    bool deleteOnOcr = false;
    std::wstring actionType;
    std::wstring actionApplication;
    bool descreen = false;
    bool fringeScreen = false;
    bool autoExposure = false;
    bool autoColorBalance = false;
    bool backgroundRemoval = false;
    std::wstring backgroundRemovalType;
    std::wstring backgroundRemovalAmount;
    bool autoCrop = false;
    bool autoStraighten = false;
    bool autoRotation = false;
    std::wstring autoRotationType;
    std::wstring autoRotationLtoR;
    bool blankPageDetection = false;
    std::wstring blankPageDetectionType;
    bool barcodeSeparation = false;
    bool watermarkEnabled = false;
    WatermarkInfo watermark;
    std::wstring templateXml;

protected:
    // The capabilities of the source's device.
    const ScanDeviceCaps& Caps() const;

private:
    // The template with the record's values set in; the page form brings values into line first.
    std::wstring Write(bool pageForm);
    // The custom-size limit elements with the profile's values (both forms).
    void WriteCustomSize(MsXmlWrapper& doc);
    // The output format elements; true when the selected format is among them.
    bool WriteFormats(MsXmlWrapper& doc);
    // The entry of a format key, "IMG_" + key or "OCR_" + key; null when there is none.
    OutputFormatEntry* FindFormat(const std::wstring& key);

    const Source* source_ = nullptr;
    ReadRules rules_;
};
