// The script progress model: a stack of nested levels from the root to the innermost, each a step
// with its base on its parent's scale. "@Progress" marker lines change it and give overall
// percentages; progress lines ("name:%number") are mapped through the named instruction's level.
#pragma once

#include "CProgress.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ProgressEntry {
    std::unique_ptr<CProgress> step;
    double base = 0;

    ProgressEntry(std::unique_ptr<CProgress> s, double b) : step(std::move(s)), base(b) {}
    ProgressEntry(const ProgressEntry& o) : step(o.step->Clone()), base(o.base) {}
    ProgressEntry& operator=(const ProgressEntry& o);
    ProgressEntry(ProgressEntry&&) noexcept = default;
    ProgressEntry& operator=(ProgressEntry&&) noexcept = default;
};

class ProgressStack {
public:
    // What one marker line asks of the image processor.
    struct MarkerEffect {
        bool clearPrefixes = false;            // "@SetProgress": the progress prefixes are emptied
        std::optional<std::wstring> addPrefix; // a line prefix that becomes a progress prefix
        std::optional<double> percent;         // an overall percentage to report
    };

    ProgressStack();

    // The effect of a line that begins with "@".
    MarkerEffect HandleMarkerLine(const std::wstring& line);
    // Applies one "@Progress" marker's tokens; true when it produced an overall percentage.
    bool Process(const std::vector<std::wstring>& tokens, double& percent);
    // The overall percentage when the step of entry `index` is x percent done.
    double Overall(std::size_t index, double x) const;
    // The overall percentage of a progress line; 100 when its name is on no instruction level.
    double PercentOfLine(const std::wstring& line) const;
    // The innermost entry of the kind with that name, from the innermost level outwards.
    std::optional<std::size_t> FindFunc(const std::wstring& name) const;
    std::optional<std::size_t> FindLoop(const std::wstring& name) const;
    std::optional<std::size_t> FindInstr(const std::wstring& name) const;

    std::size_t depth() const { return entries_.size(); }

private:
    template <class Kind> std::optional<std::size_t> find(const std::wstring& name) const;
    // The "@Progress" part of HandleMarkerLine.
    void HandleProgressMarker(const std::wstring& line, MarkerEffect& effect);

    std::vector<ProgressEntry> entries_;
};
