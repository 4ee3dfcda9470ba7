// The OCR code tables.
#include "Format_converter.h"

#include <map>
#include <mutex>

namespace Format_converter {
namespace {

struct Tables {
    std::map<int, int> zeloLang, keshenLang, zeloFormat, keshenFormat;
};

Tables& tables()
{
    static Tables t;
    return t;
}

std::once_flag g_once;

// Profile language code, ZeloOCR code, Keshen code.
constexpr int kLanguages[][3] = {
    {1, 0, 6},     {2, 1, 8},     {3, 2, 7},     {4, 3, 10},    {5, 4, 9},    {6, 5, 6},    {7, 6, 17},
    {8, 7, 14},    {9, 8, 15},    {10, 9, 13},   {11, 10, 11},  {12, 11, 12}, {18, 15, 24}, {19, 16, 19},
    {20, 17, 22},  {26, 114, 0},  {29, 24, 16},  {30, 25, 23},  {31, 103, 0}, {32, 26, 25}, {34, 28, 26},
    {37, 47, 3},   {38, 31, 18},  {39, 32, 21},  {40, 104, 20}, {55, 48, 5},  {56, 49, 1},  {57, 50, 2},
    {70, 26, 31},  {71, 28, 30},  {165, 136, 28}, {171, 134, 27}};

// Profile format code, ZeloOCR code, Keshen code.
constexpr int kFormats[][3] = {{14, 3, 4},  {28, 2, 1},  {29, 1, 1},  {30, 0, 1},  {34, 14, 9},
                               {35, 13, 9}, {36, 12, 9}, {43, 8, 8},  {44, 7, 8},  {45, 6, 8},
                               {47, 21, 3}, {48, 5, 0},  {52, 5, 5},  {53, 15, 2}, {54, 15, 2}};

// A table's value, 0 when it lacks the code.
int lookUp(const std::map<int, int>& table, int code)
{
    Init();
    auto it = table.find(code);
    return it == table.end() ? 0 : it->second;
}

} // namespace

// Fills each table that is still empty.
void Init()
{
    std::call_once(g_once, [] {
        Tables& t = tables();
        for (const auto& row : kLanguages) {
            t.zeloLang.emplace(row[0], row[1]);
            t.keshenLang.emplace(row[0], row[2]);
        }
        for (const auto& row : kFormats) {
            t.zeloFormat.emplace(row[0], row[1]);
            t.keshenFormat.emplace(row[0], row[2]);
        }
    });
}

// The table lookups.
int ZeloOCRLanguage(int code)
{
    return lookUp(tables().zeloLang, code);
}
int KeshenLanguage(int code)
{
    return lookUp(tables().keshenLang, code);
}
int ZeloOCRFormat(int code)
{
    return lookUp(tables().zeloFormat, code);
}
int KeshenFormat(int code)
{
    return lookUp(tables().keshenFormat, code);
}

} // namespace Format_converter
