// The language table of the engine.
#include "LunetLanguages.h"

#include <array>
#include <utility>

// Codes 0 to 31 as the scan programs send them; the gaps are languages this engine has no name for.
std::string tesseractLanguage(std::int32_t code)
{
    static const std::array<std::pair<std::int32_t, const char*>, 24> table{{
        {0, "dan"},  {1, "nld"},  {2, "fin"},  {3, "fra"},  {4, "deu"},  {5, "ita"},
        {6, "eng"},  {7, "nor"},  {8, "por"},  {9, "spa"},  {10, "swe"}, {11, "ces"},
        {12, "hun"}, {13, "pol"}, {14, "rus"}, {15, "tur"}, {16, "ell"}, {17, "slk"},
        {18, "slv"}, {19, "ron"}, {20, "hrv"}, {21, "cat"}, {22, "est"}, {23, "lit"},
    }};
    for (const auto& [c, name] : table)
        if (c == code)
            return name;
    return {};
}
