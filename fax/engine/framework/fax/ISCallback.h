// The progress and cancel callback a fax session calls between pages and report items.
#pragma once

#include <cstdint>

namespace VeltorFramework::Common {

struct SFaxProgress {
    std::uint32_t kind = 0; // 2: a report is being read; 3: a page has been sent
    std::uint64_t current = 0;
    std::uint64_t total = 0;
};

class ISCallback {
public:
    virtual ~ISCallback() = default;
    // True to go on, false to stop.
    virtual bool onProgress(const SFaxProgress& progress) = 0;
};

} // namespace VeltorFramework::Common
