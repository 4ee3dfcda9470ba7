// The logic of the watermark dialog "pcscanwatermark" of one scan profile: the page document with
// the option lists and the profile's watermark, text additions and deletions on the profile at
// once, a save that replaces the profile's watermark with the page's state, a temporary state for
// the page's rebuilds, and a cancel that puts back what the profile had when the dialog opened.
#pragma once

#include <string>

#include "pcscan/WatermarkInfo.h"
#include "pluginframe/PluginLogicClass.h"

class ScanProfile;

class PCScanWatermarkLogic : public PluginLogicClass<PCScanWatermarkLogic> {
public:
    PCScanWatermarkLogic();

    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    // Hands the page its document.
    int OnShow(const wchar_t* data, wchar_t* result) override;

    // Writes the page file; false, nothing written, when it cannot be built.
    bool GetUIXml();
    // The page data document: the option lists, the save button's state and the watermark.
    std::wstring GetDependantXml();
    // Whether the text (its "&#160;" read as blanks too) is in the profile's list; "false" then.
    bool IsTextNameExsist(const std::wstring& text, std::wstring& answer);

    void OnTextAddBtnClick(std::wstring data, std::wstring& answer);
    void OnTextDeleteBtnClick(std::wstring data, std::wstring& answer);
    void OnImageBtnClick(std::wstring data, std::wstring& answer);
    void OnSaveBtnClick(std::wstring data, std::wstring& answer);
    void OnSaveTempData(std::wstring data, std::wstring& answer);
    void OnColorPick(std::wstring data, std::wstring& answer);
    void OnCancelBtnClick(std::wstring data, std::wstring& answer);

    const std::wstring& PagePath() const { return pagePath_; }
    const std::wstring& PageData() const { return pageData_; }

private:
    // Reads type and information of a "watermark" element into the working copy.
    void ReadWorkingCopy(const std::wstring& watermarkXml);

    ScanProfile* profile_ = nullptr;
    std::wstring pagePath_;
    std::wstring pageData_;
    std::wstring tempWatermarkXml_;
    std::wstring initialWatermarkXml_;
    std::wstring initialProfileName_; // the profile the capture was taken from
    WatermarkInfo watermarkInfo_;
    bool tempDataSaved_ = false;
    bool enableSave_ = false;
};
