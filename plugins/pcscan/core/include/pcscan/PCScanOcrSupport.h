// The plug-in's process-wide answer to whether OCR is available and which OCR output formats there
// are: the format types of the configuration, and the OCR engines probed by class.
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
    // Reads the OCR format types of the configuration, replacing what an earlier read gave.
    void Load();
    // Whether an OCR engine is at hand; sets the engine and word-output flags.
    bool IsOcrAvailable();
    // Whether the id is one of the OCR formats (letter case counts).
    bool ContainsFormat(const std::wstring& id) const;
    // map[id] = name for every OCR format, the map emptied first.
    void FillFormatMap(std::map<std::wstring, std::wstring>& map) const;
    // Drops every "type" element whose XML contains "DOC"; a text that does not parse stays.
    static void RemoveDocTypes(std::wstring& text);
    // The "type" elements of the OCR formats, to append to an image-format list.
    const std::wstring& TypeListText() const { return typeListText_; }
    bool IsKeshenConfigured() const { return keshenConfigured_; }
    bool IsEnginePresent() const { return enginePresent_; }
    bool IsWordOutputSupported() const { return wordOutput_; }

private:
    bool ProbeOutsideEngines() const;

    IConfig* config_ = nullptr;
    std::vector<std::pair<std::wstring, std::wstring>> formats_;
    std::wstring typeListText_;
    bool loaded_ = false;
    bool enginePresent_ = false;
    bool wordOutput_ = false;
    bool keshenConfigured_ = false;
};
