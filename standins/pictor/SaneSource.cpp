// dsm over SANE: the device from the scan record, options, paper, transfers.
#include "SaneSource.h"

#include "ImageFiles.h"
#include "ImageFunctions.h"
#include "ScannedPage.h"
#include "StepReport.h"

#include "plat/cnumbers.h"
#include "plat/registry.h"
#include "plat/text.h"

#include <leptonica/allheaders.h>
#include <lua.hpp>
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pictor {
namespace {

constexpr double kMmPerInch = 25.4;

struct SaneState {
    lua_State* L = nullptr; // the interpreter whose JacUser and JacPass answer an authorization
    std::string pageFault;  // why the last page read could not be kept, when it was no device's fault
    bool started = false;
    std::string device;
    SANE_Handle handle = nullptr;
    bool transferring = false;
    bool noDocuments = false;
    int sheets = -1; // sheets left in the job; -1: as many as the feeder holds
    bool sheetsFromTest = false; // the count is the test's, whatever the job asks
    std::string appKey; // the device record's key, single backslashes
    int page = 0;    // pages started since the source was opened
    bool light = false;        // opened by OpenDSM2: the light commands and their fault markers
    bool frameStarted = false; // QueryNextFile started the next frame already
    int frameDpi = 0;          // the resolution of that frame, asked before it started
    std::map<int, std::vector<std::pair<std::string, std::string>>> pageOptions;
};

SaneState& state()
{
    static SaneState s;
    return s;
}

// Lower-case copy.
std::string lower(std::string s)
{
    return plat::toLowerAscii(s);
}

// Reads the test settings once per source manager.
void readTestSettings(SaneState& s)
{
    s.sheets = -1;
    const char* v = std::getenv("PICTOR_SANE_SHEETS");
    s.sheetsFromTest = v != nullptr;
    if (v)
        s.sheets = std::atoi(v);
    s.pageOptions.clear();
    const char* spec = std::getenv("PICTOR_SANE_TEST");
    std::string all = spec ? spec : "";
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::size_t end = all.find(';', pos);
        std::string item = all.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? all.size() : end + 1;
        std::size_t colon = item.find(':'), equals = item.find('=');
        if (colon == std::string::npos || equals == std::string::npos || equals < colon)
            continue;
        s.pageOptions[std::atoi(item.c_str())].emplace_back(item.substr(colon + 1, equals - colon - 1),
                                                            item.substr(equals + 1));
    }
}

// The option's number, or -1.
SANE_Int findOption(SANE_Handle h, const char* name)
{
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (!d)
            return -1;
        if (d->name && std::strcmp(d->name, name) == 0)
            return i;
    }
}

// Whether the string option offers the value.
bool offers(SANE_Handle h, const char* name, const char* value)
{
    SANE_Int n = findOption(h, name);
    const SANE_Option_Descriptor* d = n < 0 ? nullptr : sane_get_option_descriptor(h, n);
    if (!d || d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return false;
    for (const SANE_String_Const* v = d->constraint.string_list; *v; ++v)
        if (std::strcmp(*v, value) == 0)
            return true;
    return false;
}

// Sets an option from its text form (strings as given, numbers and booleans parsed).
bool setOption(SANE_Handle h, const char* name, const std::string& text)
{
    SANE_Int n = findOption(h, name);
    const SANE_Option_Descriptor* d = n < 0 ? nullptr : sane_get_option_descriptor(h, n);
    if (!d || !SANE_OPTION_IS_SETTABLE(d->cap))
        return false;
    SANE_Int info = 0;
    SANE_Status st = SANE_STATUS_INVAL;
    plat::CNumbers c; // the option's text is in C conventions
    if (d->type == SANE_TYPE_STRING) {
        std::vector<char> buf(std::max<std::size_t>(d->size, text.size() + 1), 0);
        std::memcpy(buf.data(), text.c_str(), text.size());
        st = sane_control_option(h, n, SANE_ACTION_SET_VALUE, buf.data(), &info);
    } else if (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_BOOL) {
        SANE_Word w = d->type == SANE_TYPE_BOOL
                          ? (text == "true" || text == "yes" || text == "1")
                          : static_cast<SANE_Word>(std::lround(std::atof(text.c_str())));
        st = sane_control_option(h, n, SANE_ACTION_SET_VALUE, &w, &info);
    } else if (d->type == SANE_TYPE_FIXED) {
        SANE_Word w = SANE_FIX(std::atof(text.c_str()));
        st = sane_control_option(h, n, SANE_ACTION_SET_VALUE, &w, &info);
    }
    return st == SANE_STATUS_GOOD;
}

// Sets a numeric option to the value its constraint allows nearest to the one asked: within a range
// on its steps, or the closest of a list. The value set is read back; false when none could be.
bool setNumberWithin(SANE_Handle h, const char* name, double value, double& set)
{
    SANE_Int n = findOption(h, name);
    const SANE_Option_Descriptor* d = n < 0 ? nullptr : sane_get_option_descriptor(h, n);
    if (!d || !SANE_OPTION_IS_SETTABLE(d->cap) || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED))
        return false;
    const bool fixed = d->type == SANE_TYPE_FIXED;
    auto toValue = [fixed](SANE_Word w) { return fixed ? SANE_UNFIX(w) : double(w); };
    auto toWord = [fixed](double x) { return fixed ? SANE_FIX(x) : static_cast<SANE_Word>(std::lround(x)); };
    SANE_Word w = toWord(value);
    if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
        const SANE_Range* r = d->constraint.range;
        w = std::clamp(w, r->min, r->max);
        if (r->quant > 0)
            w = std::min(r->max, r->min + static_cast<SANE_Word>(std::lround(double(w - r->min) / r->quant)) * r->quant);
    } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        const SANE_Word* list = d->constraint.word_list;
        if (list[0] < 1)
            return false;
        SANE_Word best = list[1];
        for (SANE_Int i = 1; i <= list[0]; ++i)
            if (std::fabs(toValue(list[i]) - value) < std::fabs(toValue(best) - value))
                best = list[i];
        w = best;
    }
    if (sane_control_option(h, n, SANE_ACTION_SET_VALUE, &w, nullptr) != SANE_STATUS_GOOD ||
        sane_control_option(h, n, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD)
        return false;
    set = toValue(w);
    return true;
}

// A numeric option's value, or the fallback.
double numberOption(SANE_Handle h, const char* name, double fallback)
{
    SANE_Int n = findOption(h, name);
    const SANE_Option_Descriptor* d = n < 0 ? nullptr : sane_get_option_descriptor(h, n);
    if (!d || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED && d->type != SANE_TYPE_BOOL))
        return fallback;
    SANE_Word w = 0;
    if (sane_control_option(h, n, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD)
        return fallback;
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : w;
}

// The range of a geometry option in millimetres; false without one.
bool rangeOf(SANE_Handle h, const char* name, double& lo, double& hi)
{
    SANE_Int n = findOption(h, name);
    const SANE_Option_Descriptor* d = n < 0 ? nullptr : sane_get_option_descriptor(h, n);
    if (!d || d->constraint_type != SANE_CONSTRAINT_RANGE)
        return false;
    auto value = [d](SANE_Word w) { return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w); };
    lo = value(d->constraint.range->min);
    hi = value(d->constraint.range->max);
    return true;
}

// The marker of a transfer status, or null for a plain failure: the light commands' "sf" family or
// the script commands' "vf" one.
const char* faultMarker(SANE_Status st)
{
    const bool light = state().light;
    switch (st) {
    case SANE_STATUS_NO_DOCS:
        return light ? "##err_sf_no_document##" : "##err_vf_no_document##";
    case SANE_STATUS_JAMMED:
        return light ? "##err_sf_document_jam##" : "##err_vf_document_jam##";
    case SANE_STATUS_COVER_OPEN:
        return light ? "##err_sf_cover_open##" : "##err_vf_cover_open##";
    case SANE_STATUS_DEVICE_BUSY:
        return light ? "##err_sf_busy##" : "##err_vf_busy##";
    case SANE_STATUS_ACCESS_DENIED:
        return light ? "##err_sf_no_permission##" : "##err_vf_no_permission##";
    default:
        return nullptr;
    }
}

// Reports a failed SANE call: ":FALSE" when cancelled, else ":FAIL" with its error line.
int failed(lua_State* L, const char* name, SANE_Status st, int results)
{
    if (st == SANE_STATUS_CANCELLED)
        return finishStep(L, name, Step::cancelled, results);
    if (std::string fault = std::exchange(state().pageFault, {}); !fault.empty()) {
        reportError(fault.c_str());
        return finishStep(L, name, Step::fail, results);
    }
    std::string line = std::string(name) + ": " + sane_strstatus(st);
    if (const char* marker = faultMarker(st))
        line = std::string(marker) + " " + line;
    reportError(line.c_str());
    return finishStep(L, name, Step::fail, results);
}

// Reports a call that needs an open source but has none.
int noSource(lua_State* L, const char* name)
{
    reportError((std::string(name) + ": no source is open").c_str());
    lua_pushboolean(L, 0);
    return finishStep(L, name, Step::fail, 1);
}

// The product name of the scan record under the key, empty when there is none.
std::string productNameOf(const std::string& key)
{
    plat::RegKey record;
    if (record.open(HKEY_CURRENT_USER, plat::fromUtf8(key)) != 0)
        return {};
    return plat::toUtf8(record.getString(L"ProductName").value_or(L""));
}

// dsm:SetAppKey(key): picks the device named by the record's product name, else the first one.
int setAppKey(lua_State* L)
{
    SaneState& s = state();
    std::string key = luaL_optstring(L, 2, "");
    // A doubled key reads as single backslashes.
    std::string plain;
    for (std::size_t i = 0; i < key.size(); ++i) {
        plain += key[i];
        if (key[i] == '\\' && i + 1 < key.size() && key[i + 1] == '\\')
            ++i;
    }
    s.appKey = plain;
    std::string product = lower(productNameOf(plain));
    const SANE_Device** devices = nullptr;
    if (sane_get_devices(&devices, SANE_TRUE) != SANE_STATUS_GOOD || !devices || !devices[0]) {
        reportError("SetAppKey: no scanner");
        return finishStep(L, "SetAppKey", Step::fail, 0);
    }
    s.device = devices[0]->name;
    for (const SANE_Device** d = devices; *d && !product.empty(); ++d) {
        std::string full = lower(std::string((*d)->vendor) + " " + (*d)->model);
        if (full.find(product) != std::string::npos ||
            product.find(lower((*d)->model)) != std::string::npos) {
            s.device = (*d)->name;
            break;
        }
    }
    return finishStep(L, "SetAppKey", Step::ok, 0);
}

// dsm:GetSources(): the picked device as source 1.
int getSources(lua_State* L)
{
    SaneState& s = state();
    lua_newtable(L);
    if (!s.device.empty()) {
        lua_newtable(L);
        lua_pushinteger(L, 1);
        lua_rawseti(L, -2, 1);
        lua_pushstring(L, s.device.c_str());
        lua_rawseti(L, -2, 2);
        lua_rawseti(L, -2, 1);
    }
    return finishStep(L, "GetSources", s.device.empty() ? Step::fail : Step::ok, 1);
}

std::string sourceFor(SANE_Handle h, const std::string& word);
bool applyPixelType(SANE_Handle h, const std::string& word);
bool applyArea(SANE_Handle h, const double (&mm)[4]);

// The job the device's panel started, as the device record holds it: its pixel type, resolution,
// page size in inches (from the top left corner) and sides, one sheet for each side. A record
// without them leaves the device as it is; false, with why, when the device cannot scan as asked.
bool applyJobSettings(SaneState& s, std::string& why)
{
    plat::RegKey record;
    if (s.appKey.empty() || record.open(HKEY_CURRENT_USER, plat::fromUtf8(s.appKey)) != 0)
        return true;
    if (auto type = record.getString(L"ScanPixelType")) {
        const std::string word = plat::toUtf8(*type);
        if (!applyPixelType(s.handle, word)) {
            why = "the scanner has no mode for " + word;
            return false;
        }
    }
    if (auto dpi = record.getDword(L"ScanResolution")) {
        // The scanner's nearest resolution where it has not the one asked.
        double set = 0;
        if (!setNumberWithin(s.handle, SANE_NAME_SCAN_RESOLUTION, *dpi, set)) {
            why = "the scanner takes no resolution";
            return false;
        }
    }
    auto inches = [&record](const wchar_t* name) {
        auto text = record.getString(name);
        plat::CNumbers c; // the session writes the size in C conventions
        return text ? std::atof(plat::toUtf8(*text).c_str()) : 0.0;
    };
    const double width = inches(L"ScanWidth"), height = inches(L"ScanHeight");
    if (width > 0 && height > 0) {
        const double area[4] = {0, 0, width * kMmPerInch, height * kMmPerInch};
        if (!applyArea(s.handle, area)) {
            why = "the scanner takes no scan area";
            return false;
        }
    }
    if (auto sides = record.getDword(L"ScanSides"); sides && !s.sheetsFromTest)
        s.sheets = static_cast<int>(std::clamp<DWORD>(*sides, 1, 2));
    return true;
}

// dsm:OpenSource(n): opens the device.
int openSource(lua_State* L)
{
    SaneState& s = state();
    const lua_Integer n = luaL_optinteger(L, 2, 0);
    if (s.device.empty() || (n != 1 && !(s.light && n == 0))) {
        reportError("OpenSource: no such source");
        return finishStep(L, "OpenSource", Step::fail, 0);
    }
    if (s.handle)
        sane_close(s.handle);
    s.handle = nullptr;
    s.transferring = false;
    s.noDocuments = false;
    s.frameStarted = false;
    s.page = 0;
    SANE_Status st = sane_open(s.device.c_str(), &s.handle);
    if (st != SANE_STATUS_GOOD) {
        s.handle = nullptr;
        return failed(L, "OpenSource", st, 0);
    }
    // The light commands choose no paper source: the feeder takes the pages where there is one.
    if (s.light) {
        std::string feeder = sourceFor(s.handle, "ADF");
        if (!feeder.empty())
            setOption(s.handle, SANE_NAME_SCAN_SOURCE, feeder);
        std::string why;
        if (!applyJobSettings(s, why)) {
            reportError(("OpenSource: " + why).c_str());
            sane_close(s.handle);
            s.handle = nullptr;
            return finishStep(L, "OpenSource", Step::fail, 0);
        }
    }
    return finishStep(L, "OpenSource", Step::ok, 0);
}

// The TWAIN pixel type as SANE's mode, one the device offers, and its depth.
bool applyPixelType(SANE_Handle h, const std::string& word)
{
    auto mode = [h](const char* value) {
        return offers(h, SANE_NAME_SCAN_MODE, value) && setOption(h, SANE_NAME_SCAN_MODE, value);
    };
    if (word == "TWPT_BW")
        return mode("Lineart") || (mode("Gray") && setOption(h, SANE_NAME_BIT_DEPTH, "1"));
    bool ok = false;
    if (word == "TWPT_GRAY")
        ok = mode("Gray");
    else if (word == "TWPT_RGB" || word == "TWPT_PALETTE")
        ok = mode("Color");
    if (ok)
        setOption(h, SANE_NAME_BIT_DEPTH, "8");
    return ok;
}

// dsm:SetColorMode(word): the TWAIN pixel type as SANE's mode and depth.
int setColorMode(lua_State* L)
{
    SaneState& s = state();
    if (!s.handle)
        return noSource(L, "SetColorMode");
    bool ok = applyPixelType(s.handle, luaL_optstring(L, 2, ""));
    lua_pushboolean(L, ok);
    return finishStep(L, "SetColorMode", ok ? Step::ok : Step::fail, 1);
}

// dsm:SetResolution(dpi).
int setResolution(lua_State* L)
{
    SaneState& s = state();
    if (!s.handle)
        return noSource(L, "SetResolution");
    bool ok = setOption(s.handle, SANE_NAME_SCAN_RESOLUTION, luaL_optstring(L, 2, ""));
    lua_pushboolean(L, ok);
    return finishStep(L, "SetResolution", ok ? Step::ok : Step::fail, 1);
}

// The source value the device offers for a paper-source word, empty when none fits.
std::string sourceFor(SANE_Handle h, const std::string& word)
{
    SANE_Int n = findOption(h, SANE_NAME_SCAN_SOURCE);
    const SANE_Option_Descriptor* d = n < 0 ? nullptr : sane_get_option_descriptor(h, n);
    if (!d || d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return {};
    std::string want = word == "Flat" ? "flat" : word.rfind("Duplex", 0) == 0 ? "duplex" : "feeder";
    std::string feeder;
    for (const SANE_String_Const* v = d->constraint.string_list; *v; ++v) {
        std::string value = lower(*v);
        if (value.find(want) != std::string::npos ||
            (want == "feeder" && value.find("adf") != std::string::npos))
            return *v;
        if (value.find("feeder") != std::string::npos || value.find("adf") != std::string::npos)
            feeder = *v;
    }
    return want == "duplex" ? feeder : std::string();
}

// dsm:SetPaperSource(psrc): flatbed, feeder or duplex where offered.
int setPaperSource(lua_State* L)
{
    SaneState& s = state();
    if (!s.handle)
        return noSource(L, "SetPaperSource");
    std::string word = luaL_optstring(L, 2, "");
    std::string value = sourceFor(s.handle, word);
    bool ok = value.empty() ? (word == "Flat" && findOption(s.handle, SANE_NAME_SCAN_SOURCE) < 0)
                            : setOption(s.handle, SANE_NAME_SCAN_SOURCE, value);
    lua_pushboolean(L, ok);
    return finishStep(L, "SetPaperSource", ok ? Step::ok : Step::fail, 1);
}

// dsm:SetUnit(unit): inches are the only unit.
int setUnit(lua_State* L)
{
    bool ok = std::strcmp(luaL_optstring(L, 2, ""), "TWUN_INCHES") == 0;
    return finishStep(L, "SetUnit", ok ? Step::ok : Step::fail, 0);
}

// The area {left, top, right, bottom} in millimetres, each corner within its option's range.
bool applyArea(SANE_Handle h, const double (&mm)[4])
{
    const char* names[4] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X,
                            SANE_NAME_SCAN_BR_Y};
    bool ok = true;
    // The far corner first, so the near one is never beyond it.
    for (int i : {2, 3, 0, 1}) {
        double lo = 0, hi = 0;
        if (!rangeOf(h, names[i], lo, hi)) {
            ok = false;
            continue;
        }
        ok = setOption(h, names[i], std::to_string(std::clamp(mm[i], lo, hi))) && ok;
    }
    return ok;
}

// dsm:SetRectangle({left, top, right, bottom}) in inches, as millimetres within the ranges.
int setRectangle(lua_State* L)
{
    SaneState& s = state();
    if (!s.handle)
        return noSource(L, "SetRectangle");
    double v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && lua_istable(L, 2); ++i) {
        lua_rawgeti(L, 2, i + 1);
        v[i] = lua_tonumber(L, -1) * kMmPerInch;
        lua_pop(L, 1);
    }
    bool ok = applyArea(s.handle, v) && lua_istable(L, 2);
    lua_pushboolean(L, ok);
    return finishStep(L, "SetRectangle", ok ? Step::ok : Step::fail, 1);
}

// The largest area, {width, height} in inches, from the bottom-right ranges.
int maxSize(lua_State* L, const char* name)
{
    SaneState& s = state();
    double lo = 0, w = 0, h = 0;
    if (!s.handle || !rangeOf(s.handle, SANE_NAME_SCAN_BR_X, lo, w) ||
        !rangeOf(s.handle, SANE_NAME_SCAN_BR_Y, lo, h)) {
        lua_pushnil(L);
        return finishStep(L, name, Step::fail, 1);
    }
    lua_newtable(L);
    lua_pushnumber(L, w / kMmPerInch);
    lua_rawseti(L, -2, 1);
    lua_pushnumber(L, h / kMmPerInch);
    lua_rawseti(L, -2, 2);
    return finishStep(L, name, Step::ok, 1);
}

int maxSizeOfFeeder(lua_State* L)
{
    return maxSize(L, "GetMaxSizeOfFeeder");
}
int maxSizeOfFlat(lua_State* L)
{
    return maxSize(L, "GetMaxSizeOfFlat");
}

// dsm:IsPaperInADF(): the paper sensor, else the test's sheet count, else until the feeder ran out.
int isPaperInAdf(lua_State* L)
{
    SaneState& s = state();
    bool paper = !s.noDocuments;
    if (s.handle && findOption(s.handle, "page-loaded") >= 0)
        paper = numberOption(s.handle, "page-loaded", 0) != 0;
    else if (s.sheets >= 0)
        paper = s.sheets > 0;
    lua_pushboolean(L, paper);
    return finishStep(L, "IsPaperInADF", Step::ok, 1);
}

// dsm:CanStartFromScanner(): never.
int canStartFromScanner(lua_State* L)
{
    lua_pushboolean(L, 0);
    return finishStep(L, "CanStartFromScanner", Step::ok, 1);
}

// dsm:StartFromScanner(on, n) and dsm:SetAutoStartingForFirstPage(on): accepted, nothing to arm.
int startFromScanner(lua_State* L)
{
    return finishStep(L, "StartFromScanner", Step::ok, 0);
}
int setAutoStarting(lua_State* L)
{
    return finishStep(L, "SetAutoStartingForFirstPage", Step::ok, 0);
}

// dsm:InitTransfer(mode): a transfer can start when a source is open.
int initTransfer(lua_State* L)
{
    SaneState& s = state();
    if (!s.handle)
        return noSource(L, "InitTransfer");
    s.transferring = true;
    lua_pushboolean(L, 1);
    return finishStep(L, "InitTransfer", Step::ok, 1);
}

// The resolution set, in dots per inch; 0 when the device does not answer.
int resolutionOf(SANE_Handle h)
{
    return static_cast<int>(std::lround(numberOption(h, SANE_NAME_SCAN_RESOLUTION, 0)));
}

// One page from the device: sane_start (unless QueryNextFile started the frame), then sane_read to
// the end of the frame. SANE_STATUS_GOOD with the page, else the failing status (the transfer is
// cancelled). A page forFile is made a picture file at once and stays in memory.
SANE_Status readPage(SaneState& s, const char* name, std::unique_ptr<ScannedPage>& page, bool forFile)
{
    page.reset();
    s.pageFault.clear();
    ++s.page;
    auto options = s.pageOptions.find(s.page);
    if (options != s.pageOptions.end())
        for (auto& [option, value] : options->second)
            setOption(s.handle, option.c_str(), value);
    // Once the light commands saw the feeder empty it stays empty until the source opens again.
    if (s.light && (s.noDocuments || s.sheets == 0) && !s.frameStarted)
        return SANE_STATUS_NO_DOCS;
    // The resolution before the frame starts: a device may answer no options during one.
    const int dpi = s.frameStarted ? s.frameDpi : resolutionOf(s.handle);
    SANE_Status st = SANE_STATUS_GOOD;
    if (!s.frameStarted)
        st = sane_start(s.handle);
    s.frameStarted = false;
    if (st != SANE_STATUS_GOOD) {
        if (st == SANE_STATUS_NO_DOCS)
            s.noDocuments = true;
        sane_cancel(s.handle);
        return st;
    }
    SANE_Parameters p{};
    st = sane_get_parameters(s.handle, &p);
    bool rgb = p.format == SANE_FRAME_RGB;
    if (st != SANE_STATUS_GOOD || (p.format != SANE_FRAME_GRAY && !rgb) || p.lines <= 0 ||
        p.pixels_per_line <= 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16) || (rgb && p.depth == 1) ||
        p.bytes_per_line < (p.pixels_per_line * p.depth * (rgb ? 3 : 1) + 7) / 8) {
        sane_cancel(s.handle);
        return st == SANE_STATUS_GOOD ? SANE_STATUS_UNSUPPORTED : st;
    }
    const auto lineBytes = static_cast<std::size_t>(p.bytes_per_line);
    const std::size_t total = lineBytes * static_cast<std::size_t>(p.lines);
    const int samples = rgb ? 3 : 1;
    // A page for a file goes to memory; any other into a file as it comes, unless it cannot.
    if (!forFile)
        page = ScannedPage::inFile(p.pixels_per_line, p.lines, p.depth, samples, dpi);
    const bool spooled = page != nullptr;
    if (!spooled) {
        page = ScannedPage::inMemory(p.pixels_per_line, p.lines, p.depth, samples, lineBytes);
        if (page)
            page->setResolution(dpi);
    }
    if (!page) {
        sane_cancel(s.handle);
        return SANE_STATUS_NO_MEM;
    }
    // Reads of 1 MiB at most fill `want` bytes of the frame; a frame that ends early leaves its
    // missing bytes zero.
    constexpr std::size_t kRead = std::size_t{1} << 20;
    std::size_t got = 0;
    int shown = 0;
    bool ended = false;
    auto fill = [&](unsigned char* out, std::size_t want) {
        std::size_t have = 0;
        while (have < want && !ended) {
            SANE_Int len = 0;
            st = sane_read(s.handle, out + have, static_cast<SANE_Int>(std::min(want - have, kRead)), &len);
            if (st == SANE_STATUS_EOF)
                ended = true;
            else if (st != SANE_STATUS_GOOD)
                return false;
            have += static_cast<std::size_t>(len);
            got += static_cast<std::size_t>(len);
            int percent = static_cast<int>(got * 100 / total);
            if (percent >= shown + 25) {
                shown = percent;
                reportProgress(name, percent);
            }
        }
        std::memset(out + have, 0, want - have);
        return true;
    };
    bool read = false;
    if (spooled) {
        // Lines as the file takes them, without the padding a device may add to a line.
        const std::size_t packed = (static_cast<std::size_t>(p.pixels_per_line) * p.depth * samples + 7) / 8;
        std::vector<unsigned char> line(packed == lineBytes ? 0 : lineBytes);
        read = page->writeFile([&](int, int count, unsigned char* out) {
            if (packed == lineBytes)
                return fill(out, lineBytes * static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i, out += packed)
                if (!fill(line.data(), lineBytes))
                    return false;
                else
                    std::memcpy(out, line.data(), packed);
            return true;
        });
    } else {
        read = fill(page->data(), total);
    }
    if (!read && spooled && (st == SANE_STATUS_GOOD || st == SANE_STATUS_EOF)) {
        // The device gave its lines and the temporary folder did not take them: asked while the
        // page's file still holds what it took.
        std::error_code ec;
        const std::string folder = std::filesystem::temp_directory_path(ec).string();
        forgetDiskFull();
        noteFailedWrite((folder + "/page").c_str());
        s.pageFault = std::string("##err_write_file## ") + name +
                      (lastWriteFoundDiskFull() ? ": the disk is full"
                                                : ": the page could not be written into " + folder);
    }
    if (!read) {
        page.reset();
        sane_cancel(s.handle);
        return st == SANE_STATUS_GOOD || st == SANE_STATUS_EOF ? SANE_STATUS_NO_MEM : st;
    }
    // Read to the frame's end.
    for (SANE_Int len = 0; st == SANE_STATUS_GOOD;) {
        unsigned char rest[256];
        st = sane_read(s.handle, rest, sizeof rest, &len);
    }
    if (s.sheets > 0)
        --s.sheets;
    return SANE_STATUS_GOOD;
}

// One page as an image value.
int transfer(lua_State* L, const char* name)
{
    SaneState& s = state();
    if (!s.handle) {
        lua_pushnil(L);
        reportError((std::string(name) + ": no source is open").c_str());
        return finishStep(L, name, Step::fail, 1);
    }
    std::unique_ptr<ScannedPage> page;
    SANE_Status st = readPage(s, name, page, false);
    if (st != SANE_STATUS_GOOD) {
        lua_pushnil(L);
        return failed(L, name, st, 1);
    }
    pushImage(L, std::move(page));
    return finishStep(L, name, Step::ok, 1);
}

// dsm:GetImageFile(path): one page into the file, in its extension's format.
int getImageFile(lua_State* L)
{
    SaneState& s = state();
    const char* name = "GetImageFile";
    std::string path = luaL_optstring(L, 2, "");
    if (!s.handle)
        return noSource(L, name);
    std::unique_ptr<ScannedPage> page;
    SANE_Status st = readPage(s, name, page, true);
    if (st != SANE_STATUS_GOOD) {
        lua_pushboolean(L, 0);
        return failed(L, name, st, 1);
    }
    std::string why = "no memory for the page";
    Pix* pix = page->toPix();
    page.reset();
    const bool ok = pix && writePageFile(pix, path, why);
    pixDestroy(&pix);
    if (!ok && lastWriteFoundDiskFull())
        reportError("##err_write_file## GetImageFile: the disk is full");
    else if (!ok)
        reportError(("##err_open_file## GetImageFile: " + why).c_str());
    lua_pushboolean(L, ok);
    return finishStep(L, name, ok ? Step::ok : Step::fail, 1);
}

// Whether the open source takes its pages from a feeder.
bool fromFeeder(SANE_Handle h)
{
    SANE_Int n = findOption(h, SANE_NAME_SCAN_SOURCE);
    const SANE_Option_Descriptor* d = n < 0 ? nullptr : sane_get_option_descriptor(h, n);
    if (!d || d->type != SANE_TYPE_STRING)
        return false;
    std::vector<char> value(static_cast<std::size_t>(d->size) + 1, 0);
    if (sane_control_option(h, n, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
        return false;
    std::string text = lower(value.data());
    return text.find("feeder") != std::string::npos || text.find("adf") != std::string::npos;
}

// dsm:QueryNextFile(): prints TRUE while another page waits, FALSE once the feeder is empty (a
// flatbed holds one page). The test's sheet count wins; otherwise the next frame is started to see.
int queryNextFile(lua_State* L)
{
    SaneState& s = state();
    const char* name = "QueryNextFile";
    if (!s.handle)
        return noSource(L, name);
    bool more = false;
    if (s.sheets >= 0) {
        more = s.sheets > 0;
    } else if (fromFeeder(s.handle) && !s.noDocuments) {
        if (!s.frameStarted)
            s.frameDpi = resolutionOf(s.handle);
        SANE_Status st = s.frameStarted ? SANE_STATUS_GOOD : sane_start(s.handle);
        if (st == SANE_STATUS_GOOD) {
            s.frameStarted = true;
            more = true;
        } else {
            sane_cancel(s.handle);
            if (st != SANE_STATUS_NO_DOCS)
                return failed(L, name, st, 0);
            s.noDocuments = true;
        }
    }
    std::printf("%s\n", more ? "TRUE" : "FALSE");
    return finishStep(L, name, Step::ok, 0);
}

int getImage(lua_State* L)
{
    return transfer(L, "GetImage");
}
int acquire(lua_State* L)
{
    return transfer(L, "Acquire");
}

// dsm:CloseTransfer(): ends the batch.
int closeTransfer(lua_State* L)
{
    SaneState& s = state();
    if (s.handle)
        sane_cancel(s.handle);
    s.transferring = false;
    return finishStep(L, "CloseTransfer", Step::ok, 0);
}

// dsm:CloseSource(): cancels and closes the device.
int closeSource(lua_State* L)
{
    SaneState& s = state();
    if (s.handle) {
        sane_cancel(s.handle);
        sane_close(s.handle);
    }
    s.handle = nullptr;
    s.transferring = false;
    s.frameStarted = false;
    return finishStep(L, "CloseSource", Step::ok, 0);
}

// dsm:CloseDSM(): closes what is open and ends SANE.
int closeDsm(lua_State* L)
{
    closeSaneSource();
    return finishStep(L, "CloseDSM", Step::ok, 0);
}

// Copies a global text of the interpreter into a field of the given size (empty when unset).
void copyGlobal(lua_State* L, const char* name, SANE_Char* out, std::size_t size)
{
    out[0] = '\0';
    if (!L)
        return;
    lua_getglobal(L, name);
    if (const char* value = lua_tostring(L, -1)) {
        std::strncpy(out, value, size - 1);
        out[size - 1] = '\0';
    }
    lua_pop(L, 1);
}

// SANE's authorization callback: the job's JacUser and JacPass, never written anywhere else.
void authorize(SANE_String_Const, SANE_Char* username, SANE_Char* password)
{
    copyGlobal(state().L, "JacUser", username, SANE_MAX_USERNAME_LEN);
    copyGlobal(state().L, "JacPass", password, SANE_MAX_PASSWORD_LEN);
}

// Starts SANE and answers the manager object; the light form has the page-file commands.
int openManager(lua_State* L, bool light)
{
    SaneState& s = state();
    s.L = L;
    s.light = light;
    if (!s.started) {
        SANE_Int version = 0;
        if (sane_init(&version, authorize) != SANE_STATUS_GOOD) {
            lua_pushnil(L);
            reportError("OpenDSM: SANE did not start");
            return finishStep(L, "OpenDSM", Step::fail, 1);
        }
        s.started = true;
    }
    readTestSettings(s);
    const luaL_Reg methods[] = {{"SetAppKey", setAppKey},
                                {"GetSources", getSources},
                                {"OpenSource", openSource},
                                {"IsPaperInADF", isPaperInAdf},
                                {"SetColorMode", setColorMode},
                                {"SetResolution", setResolution},
                                {"SetPaperSource", setPaperSource},
                                {"SetUnit", setUnit},
                                {"SetRectangle", setRectangle},
                                {"CanStartFromScanner", canStartFromScanner},
                                {"StartFromScanner", startFromScanner},
                                {"SetAutoStartingForFirstPage", setAutoStarting},
                                {"GetMaxSizeOfFeeder", maxSizeOfFeeder},
                                {"GetMaxSizeOfFlat", maxSizeOfFlat},
                                {"InitTransfer", initTransfer},
                                {"GetImage", getImage},
                                {"Acquire", acquire},
                                {"CloseTransfer", closeTransfer},
                                {"CloseSource", closeSource},
                                {"CloseDSM", closeDsm},
                                {"GetImageFile", light ? getImageFile : nullptr},
                                {"QueryNextFile", light ? queryNextFile : nullptr}};
    lua_newtable(L);
    for (const luaL_Reg& m : methods) {
        if (!m.func)
            continue;
        lua_pushcfunction(L, m.func);
        lua_setfield(L, -2, m.name);
    }
    return finishStep(L, "OpenDSM", Step::ok, 1);
}

// OpenDSM(): the script commands' manager.
int openDsm(lua_State* L)
{
    return openManager(L, false);
}

// OpenDSM2(): the light commands' manager; it reports as OpenDSM.
int openDsm2(lua_State* L)
{
    return openManager(L, true);
}

} // namespace

// Registers OpenDSM.
void registerSaneSource(lua_State* L)
{
    lua_pushcfunction(L, openDsm);
    lua_setglobal(L, "OpenDSM");
    lua_pushcfunction(L, openDsm2);
    lua_setglobal(L, "OpenDSM2");
}

// Closes the device and SANE.
void closeSaneSource()
{
    SaneState& s = state();
    if (s.handle) {
        sane_cancel(s.handle);
        sane_close(s.handle);
        s.handle = nullptr;
    }
    if (s.started)
        sane_exit();
    s.started = false;
    s.frameStarted = false;
    s.device.clear();
    s.L = nullptr;
}

} // namespace pictor
