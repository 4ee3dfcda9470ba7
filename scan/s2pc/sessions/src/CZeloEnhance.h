// The enhancement commands of one page's script with the engine steps they name, in order.
#pragma once

#include <string>
#include <vector>

enum EnhanceAlgorithm {
    AutoRotate,
    Deskew,
    AutoCrop,
    CropReport,
    FringeRemoval,
    Descreen,
    AutoBackgroundRemoval,
    BackgroundRemoval,
    AutoExposure,
    AutoColor,
    TextWatermark,
    ImageWatermark,
};

class CZeloEnhance {
public:
    CZeloEnhance() = default;

    // A row without values of its own (AutoCrop, CropReport, FringeRemoval, Descreen,
    // AutoBackgroundRemoval, AutoExposure, AutoColor); the others are refused.
    void AddAlgorithm(EnhanceAlgorithm algorithm);
    void AddAutoRotate(int orientation, int leftToRight);
    void AddDeskew(int leftToRight);
    void AddBackgroundRemoval(int level);
    void AddTextWatermark(const std::wstring& text, const std::wstring& font, int colour, int style,
                          int angleType, int angleAmount, int size, float opacity);
    void AddImageWatermark(const std::wstring& path);
    // Registers a step that the page script adds itself (the blank test's).
    void AddStep(const std::wstring& name, int progress);

    const std::wstring& GetCommand() const { return m_strCommand; }
    const std::vector<std::wstring>& GetSteps() const { return m_Steps; }
    const std::vector<int>& GetProgress() const { return m_Progress; }

private:
    // Appends a formatted line with its blank and registers the row's steps.
    void Append(EnhanceAlgorithm algorithm, const std::wstring& line);

    std::wstring m_strCommand;
    std::vector<std::wstring> m_Steps;
    std::vector<int> m_Progress;
};
