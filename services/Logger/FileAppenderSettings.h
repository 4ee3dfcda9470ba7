// The settings a file appender reads: the file's base name and folder, the size limit, the line
// layout and separators, and the base path (folder and base name) they give.
#pragma once

#include <string>

#include "LayoutEngine.h"
#include "common/MsXmlWrapper.h"

class FileAppenderSettings {
public:
    explicit FileAppenderSettings(int maxSizeKb);
    // Reads the settings under /kind from the document, hands the separators to the engine and
    // computes the base path again.
    void Read(const MsXmlWrapper& doc, const char* kind, LayoutEngine& engine);

    std::wstring baseName;
    std::wstring folder;
    int maxSizeKb;
    std::wstring layout;
    std::wstring dateSeparator;
    std::wstring timeSeparator;
    std::wstring basePath;

private:
    void ComputeBasePath();
};
