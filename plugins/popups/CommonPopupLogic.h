// The logic of three small popups: the about box ("qvrabout") with the version and the OCR option,
// the alert e-mail preview ("AlertEmailPreview") and the emulation memory details
// ("emulationmemory", only while its page exists). Events are told by name, without a table.
#pragma once

#include <string>

#include "pluginframe/PluginLogicClass.h"

class IConfig;

class CommonPopupLogic : public PluginLogicClass<CommonPopupLogic> {
public:
    CommonPopupLogic();

    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    // "getappversion" and "getKeshenOCRSupport", in any letter case; 1 in every case.
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // A version text with its "(year.month.day)" in the user's date format; the text as it is when
    // the date does not convert.
    static std::wstring VersionWithLocalDate(const std::wstring& version);

private:
    // The version, read and converted once: "1.0.0.0" when none is configured.
    std::wstring AppVersion();
    // "TRUE" when the scan OCR option is configured as exactly "1", else "FALSE".
    std::wstring KeshenOcrSupport();
    // The text content of a configuration entry's document; false when it is missing or does not parse.
    bool ConfigText(const wchar_t* section, const wchar_t* key, const wchar_t* xpath, std::wstring& text);

    std::wstring version_;
};
