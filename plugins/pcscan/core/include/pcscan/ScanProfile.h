// One scan profile of the selected device: what to scan, where and how to save it, what to do
// afterwards and the image processing; read from a profile document and written as the stored form
// (the configuration file) or the page form (the settings page), both over the profile template.
#pragma once

#include <string>

#include "pcscan/OutputFormatTable.h"
#include "pcscan/WatermarkInfo.h"

class MsXmlWrapper;

class ScanProfile {
public:
    explicit ScanProfile(const std::wstring& templateText) : templateXml(templateText) {}
    ScanProfile(const ScanProfile&) = default;
    ScanProfile& operator=(const ScanProfile&) = default;

    // Sets the members from a profile document, with device and fixed defaults; nothing when the
    // text does not parse.
    void ReadXml(const std::wstring& xml);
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

private:
    // The template with the record's values set in; the page form brings values into line first.
    std::wstring Write(bool pageForm);
    // The custom-size limit elements with the profile's values (both forms).
    void WriteCustomSize(MsXmlWrapper& doc);
    // The output format elements; true when the selected format is among them.
    bool WriteFormats(MsXmlWrapper& doc);
    // The entry of a format key, "IMG_" + key or "OCR_" + key; null when there is none.
    OutputFormatEntry* FindFormat(const std::wstring& key);
};
