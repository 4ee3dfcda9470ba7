// The plug-in's process-wide answer to whether OCR is available and which OCR output formats there
// are. So far it offers none: no OCR engine is probed and its format list stays empty.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

class IConfig;

class PCScanOcrSupport {
public:
    // The process-wide object, created empty on the first call.
    static PCScanOcrSupport* Instance();

    // The configuration the format types are read from; not owned.
    void SetConfig(IConfig* config) { config_ = config; }
    bool IsLoaded() const { return loaded_; }
    void SetLoaded() { loaded_ = true; }
    // Reads the OCR format types of the configuration.
    void Load();
    // Whether an OCR engine is at hand.
    bool IsOcrAvailable();
    // Whether the id is one of the OCR formats (letter case counts).
    bool ContainsFormat(const std::wstring& id) const;
    // map[id] = name for every OCR format, the map emptied first.
    void FillFormatMap(std::map<std::wstring, std::wstring>& map) const;
    // The "type" elements of the OCR formats, to append to an image-format list.
    const std::wstring& TypeListText() const { return typeListText_; }

private:
    IConfig* config_ = nullptr;
    std::vector<std::pair<std::wstring, std::wstring>> formats_;
    std::wstring typeListText_;
    bool loaded_ = false;
};
