// The page functions of the engine: scaling, the blank test, rotation, straightening, cropping,
// fringe and screen removal, background, exposure and colour, and watermarks.
#include "ImageEnhance.h"

#include "ImageFunctions.h"
#include "StepReport.h"

#include <leptonica/allheaders.h>
#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace pictor {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The value of the {'CODE', value} pair among the arguments, pushed on the stack (nil if absent).
void pushPair(lua_State* L, const char* code)
{
    for (int i = 1, n = lua_gettop(L); i <= n; ++i) {
        if (!lua_istable(L, i))
            continue;
        lua_rawgeti(L, i, 1);
        bool match = lua_type(L, -1) == LUA_TSTRING && std::strcmp(lua_tostring(L, -1), code) == 0;
        lua_pop(L, 1);
        if (match) {
            lua_rawgeti(L, i, 2);
            return;
        }
    }
    lua_pushnil(L);
}

// A number pair's value, or the fallback.
double pairNumber(lua_State* L, const char* code, double fallback)
{
    pushPair(L, code);
    double v = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : fallback;
    lua_pop(L, 1);
    return v;
}

// A text pair's value, or the fallback.
std::string pairText(lua_State* L, const char* code, const char* fallback)
{
    pushPair(L, code);
    std::string v = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : fallback;
    lua_pop(L, 1);
    return v;
}

// An image pair's value (not owned), or null.
Pix* pairImage(lua_State* L, const char* code)
{
    pushPair(L, code);
    Pix* pix = toImage(L, -1);
    lua_pop(L, 1);
    return pix;
}

// Answers the new image (or nil) and reports the step.
int answer(lua_State* L, const char* name, Pix* out)
{
    pushImage(L, out);
    return finishStep(L, name, out ? Step::ok : Step::fail, 1);
}

// Answers {image} for the table-returning functions.
int answerTable(lua_State* L, const char* name, Pix* out)
{
    if (!out) {
        lua_pushnil(L);
        return finishStep(L, name, Step::fail, 1);
    }
    lua_newtable(L);
    pushImage(L, out);
    lua_rawseti(L, -2, 1);
    return finishStep(L, name, Step::ok, 1);
}

// An 8-bit grey copy of any image.
Pix* grayCopy(Pix* pix)
{
    return pixConvertTo8(pix, 0);
}

// Resize(img, w, h, quality): the image scaled to w by h.
int resize(lua_State* L)
{
    Pix* pix = toImage(L, 1);
    lua_Integer w = luaL_optinteger(L, 2, 0), h = luaL_optinteger(L, 3, 0);
    Pix* out = pix && w > 0 && h > 0 && w <= 100000 && h <= 100000
                   ? pixScaleToSize(pix, static_cast<l_int32>(w), static_cast<l_int32>(h))
                   : nullptr;
    return answer(L, "Resize", out);
}

// IsBlankPage(img): almost no dark pixels (under 0.2 percent below the middle grey).
int isBlankPage(lua_State* L)
{
    Pix* pix = toImage(L, 1);
    Pix* gray = pix ? grayCopy(pix) : nullptr;
    Pix* bits = gray ? pixThresholdToBinary(gray, 128) : nullptr;
    l_int32 dark = 0;
    bool ok = bits && pixCountPixels(bits, &dark, nullptr) == 0;
    double area = pix ? double(pixGetWidth(pix)) * pixGetHeight(pix) : 0;
    lua_pushboolean(L, ok && area > 0 && dark / area < 0.002);
    pixDestroy(&bits);
    pixDestroy(&gray);
    return finishStep(L, "IsBlankPage", ok ? Step::ok : Step::fail, 1);
}

// AutoRotate({'IM',img},{'LR',n},{'OR',o}): a quarter turn when the shape differs from the
// orientation asked (1 portrait, 2 landscape); 0 asks leptonica's orientation test.
int autoRotate(lua_State* L)
{
    Pix* pix = pairImage(L, "IM");
    if (!pix)
        return answerTable(L, "AutoRotate", nullptr);
    const int orientation = static_cast<int>(pairNumber(L, "OR", 0));
    const int direction = pairNumber(L, "LR", 0) != 0 ? 1 : -1;
    const bool landscape = pixGetWidth(pix) > pixGetHeight(pix);
    Pix* out = nullptr;
    if ((orientation == 1 && landscape) || (orientation == 2 && !landscape)) {
        out = pixRotate90(pix, direction);
    } else if (orientation == 0) {
        Pix* gray = grayCopy(pix);
        Pix* bits = gray ? pixThresholdToBinary(gray, 128) : nullptr;
        l_float32 upConf = 0, leftConf = 0;
        if (bits && pixOrientDetect(bits, &upConf, &leftConf, 0, 0) == 0 && std::fabs(leftConf) > 5 &&
            std::fabs(leftConf) > std::fabs(upConf))
            out = pixRotate90(pix, leftConf > 0 ? 1 : -1);
        pixDestroy(&bits);
        pixDestroy(&gray);
    }
    if (out)
        pixCopyResolution(out, pix);
    return answerTable(L, "AutoRotate", out ? out : pixCopy(nullptr, pix));
}

// Deskew({'IM',img},...): the skew found by search, undone.
int deskew(lua_State* L)
{
    Pix* pix = pairImage(L, "IM");
    Pix* out = pix ? pixDeskew(pix, 0) : nullptr;
    if (out)
        pixCopyResolution(out, pix);
    return answerTable(L, "Deskew", out);
}

// GetAutoCrop(img): the foreground box {left, top, right, bottom}; the whole page without one.
int getAutoCrop(lua_State* L)
{
    Pix* pix = toImage(L, 1);
    if (!pix) {
        lua_pushnil(L);
        return finishStep(L, "GetAutoCrop", Step::fail, 1);
    }
    l_int32 x = 0, y = 0, w = pixGetWidth(pix), h = pixGetHeight(pix);
    Pix* gray = grayCopy(pix);
    Pix* bits = gray ? pixThresholdToBinary(gray, 160) : nullptr;
    Box* box = nullptr;
    if (bits && pixClipBoxToForeground(bits, nullptr, nullptr, &box) == 0 && box)
        boxGetGeometry(box, &x, &y, &w, &h);
    boxDestroy(&box);
    pixDestroy(&bits);
    pixDestroy(&gray);
    lua_newtable(L);
    const lua_Integer values[4] = {x, y, x + w, y + h};
    for (int i = 0; i < 4; ++i) {
        lua_pushinteger(L, values[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return finishStep(L, "GetAutoCrop", Step::ok, 1);
}

// Crop(img, {l, t, r, b}).
int crop(lua_State* L)
{
    Pix* pix = toImage(L, 1);
    Pix* out = nullptr;
    if (pix && lua_istable(L, 2)) {
        lua_Integer v[4];
        for (int i = 0; i < 4; ++i) {
            lua_rawgeti(L, 2, i + 1);
            v[i] = lua_tointeger(L, -1);
            lua_pop(L, 1);
        }
        if (v[2] > v[0] && v[3] > v[1]) {
            Box* box = boxCreate(static_cast<l_int32>(v[0]), static_cast<l_int32>(v[1]),
                                 static_cast<l_int32>(v[2] - v[0]), static_cast<l_int32>(v[3] - v[1]));
            out = pixClipRectangle(pix, box, nullptr);
            boxDestroy(&box);
        }
    }
    if (out)
        pixCopyResolution(out, pix);
    return answer(L, "Crop", out);
}

// FringeRemoval(img): a white border of one percent of the shorter side.
int fringeRemoval(lua_State* L)
{
    Pix* pix = toImage(L, 1);
    Pix* out = pix ? pixCopy(nullptr, pix) : nullptr;
    if (out) {
        l_int32 b = std::max(1, std::min(pixGetWidth(out), pixGetHeight(out)) / 100);
        // White is all bits set except in 1-bit images, where it is clear.
        pixSetOrClearBorder(out, b, b, b, b, pixGetDepth(out) == 1 ? PIX_CLR : PIX_SET);
    }
    return answer(L, "FringeRemoval", out);
}

// Descreen(img): a small blur.
int descreen(lua_State* L)
{
    Pix* pix = toImage(L, 1);
    Pix* out = nullptr;
    if (pix)
        out =
            pixGetDepth(pix) == 8 || pixGetDepth(pix) == 32 ? pixBlockconv(pix, 1, 1) : pixCopy(nullptr, pix);
    if (out)
        pixCopyResolution(out, pix);
    return answer(L, "Descreen", out);
}

// GetBkgLevel(img): the paper's grey level, the 90th percentile.
int getBkgLevel(lua_State* L)
{
    Pix* pix = toImage(L, 1);
    Pix* gray = pix ? grayCopy(pix) : nullptr;
    l_float32 value = 0;
    bool ok = gray && pixGetRankValueMasked(gray, nullptr, 0, 0, 2, 0.9f, &value, nullptr) == 0;
    pixDestroy(&gray);
    lua_pushinteger(L, static_cast<lua_Integer>(value));
    return finishStep(L, "GetBkgLevel", ok ? Step::ok : Step::fail, 1);
}

// BackgroundRemoval(img, level): background normalised towards white.
int backgroundRemoval(lua_State* L)
{
    Pix* pix = toImage(L, 1);
    Pix* out = nullptr;
    if (pix && (pixGetDepth(pix) == 8 || pixGetDepth(pix) == 32) && pixGetWidth(pix) >= 20 &&
        pixGetHeight(pix) >= 20)
        out = pixBackgroundNormSimple(pix, nullptr, nullptr);
    else if (pix)
        out = pixCopy(nullptr, pix);
    if (out)
        pixCopyResolution(out, pix);
    return answer(L, "BackgroundRemoval", out);
}

// GetAutoExposure(img): {black, white}, the 1st and 99th percentiles of grey.
int getAutoExposure(lua_State* L)
{
    Pix* pix = toImage(L, 1);
    Pix* gray = pix ? grayCopy(pix) : nullptr;
    l_float32 lo = 0, hi = 255;
    bool ok = gray && pixGetRankValueMasked(gray, nullptr, 0, 0, 2, 0.01f, &lo, nullptr) == 0 &&
              pixGetRankValueMasked(gray, nullptr, 0, 0, 2, 0.99f, &hi, nullptr) == 0;
    pixDestroy(&gray);
    lua_newtable(L);
    lua_pushinteger(L, static_cast<lua_Integer>(lo));
    lua_rawseti(L, -2, 1);
    lua_pushinteger(L, static_cast<lua_Integer>(hi));
    lua_rawseti(L, -2, 2);
    return finishStep(L, "GetAutoExposure", ok ? Step::ok : Step::fail, 1);
}

// SetExposure(img, {black, white}): levels stretched between the two.
int setExposure(lua_State* L)
{
    Pix* pix = toImage(L, 1);
    Pix* out = nullptr;
    if (pix && lua_istable(L, 2) && (pixGetDepth(pix) == 8 || pixGetDepth(pix) == 32)) {
        lua_rawgeti(L, 2, 1);
        lua_rawgeti(L, 2, 2);
        l_int32 lo = static_cast<l_int32>(lua_tointeger(L, -2)),
                hi = static_cast<l_int32>(lua_tointeger(L, -1));
        lua_pop(L, 2);
        out = hi > lo ? pixGammaTRC(nullptr, pix, 1.0f, lo, hi) : pixCopy(nullptr, pix);
    } else if (pix) {
        out = pixCopy(nullptr, pix);
    }
    if (out)
        pixCopyResolution(out, pix);
    return answer(L, "SetExposure", out);
}

// GetAutoColor(img): {r, g, b}, each channel's 99th percentile (the paper's colour).
int getAutoColor(lua_State* L)
{
    Pix* pix = toImage(L, 1);
    l_int32 r = 255, g = 255, b = 255;
    bool ok = pix != nullptr;
    if (pix && pixGetDepth(pix) == 32) {
        l_uint32 value = 0;
        ok = pixGetRankValue(pix, 2, 0.99f, &value) == 0;
        extractRGBValues(value, &r, &g, &b);
    }
    lua_newtable(L);
    for (int i = 0; i < 3; ++i) {
        lua_pushinteger(L, i == 0 ? r : i == 1 ? g : b);
        lua_rawseti(L, -2, i + 1);
    }
    return finishStep(L, "GetAutoColor", ok ? Step::ok : Step::fail, 1);
}

// ColorCorrection(img, {r, g, b}): each channel scaled so the paper becomes white.
int colorCorrection(lua_State* L)
{
    Pix* pix = toImage(L, 1);
    Pix* out = nullptr;
    if (pix && pixGetDepth(pix) == 32 && lua_istable(L, 2)) {
        l_float32 f[3];
        for (int i = 0; i < 3; ++i) {
            lua_rawgeti(L, 2, i + 1);
            lua_Integer v = lua_tointeger(L, -1);
            lua_pop(L, 1);
            f[i] = v > 0 ? 255.0f / static_cast<l_float32>(v) : 1.0f;
        }
        out = pixMultConstantColor(pix, f[0], f[1], f[2]);
    } else if (pix) {
        out = pixCopy(nullptr, pix);
    }
    if (out)
        pixCopyResolution(out, pix);
    return answer(L, "ColorCorrection", out);
}

// Watermark({'IM',img}, text pairs or {'WI',picture}, {'AL',opacity}): the text in leptonica's
// bitmap font at its colour, size and angle, or the picture, blended at the opacity.
int watermark(lua_State* L)
{
    Pix* pix = pairImage(L, "IM");
    if (!pix)
        return answer(L, "Watermark", nullptr);
    const double opacity = std::clamp(pairNumber(L, "AL", 0.3), 0.0, 1.0);
    Pix* base = pixConvertTo32(pix);
    Pix* layer = base ? pixCopy(nullptr, base) : nullptr;
    const l_int32 w = base ? pixGetWidth(base) : 0, h = base ? pixGetHeight(base) : 0;
    bool ok = layer != nullptr;
    if (Pix* picture = pairImage(L, "WI"); ok && picture) {
        Pix* pic = pixConvertTo32(picture);
        double scale =
            pic ? std::min(1.0, std::min(double(w) / pixGetWidth(pic), double(h) / pixGetHeight(pic))) : 0;
        Pix* fitted = pic && scale > 0
                          ? pixScale(pic, static_cast<l_float32>(scale), static_cast<l_float32>(scale))
                          : nullptr;
        if (fitted)
            pixRasterop(layer, (w - pixGetWidth(fitted)) / 2, (h - pixGetHeight(fitted)) / 2,
                        pixGetWidth(fitted), pixGetHeight(fitted), PIX_SRC, fitted, 0, 0);
        ok = fitted != nullptr;
        pixDestroy(&fitted);
        pixDestroy(&pic);
    } else if (ok) {
        const std::string text = pairText(L, "SW", "");
        const int size = std::clamp((static_cast<int>(pairNumber(L, "SZ", 20)) / 2) * 2, 4, 20);
        const auto colour = static_cast<l_uint32>(pairNumber(L, "NC", 0));
        const int angleType = static_cast<int>(pairNumber(L, "AS", 0));
        const double degrees = angleType == 1 ? 45.0 : angleType == 2 ? pairNumber(L, "AV", 0) : 0.0;
        L_Bmf* font = bmfCreate(nullptr, size);
        l_int32 textWidth = 0;
        if (font)
            bmfGetStringWidth(font, text.c_str(), &textWidth);
        if (font && !text.empty() && textWidth > 0) {
            Pix* mask = pixCreate(textWidth + 8, font->lineheight + 8, 1);
            l_int32 drawn = 0, overflow = 0;
            pixSetTextline(mask, font, text.c_str(), 1, 4, font->baselinetab[93] + 4, &drawn, &overflow);
            Pix* turned = degrees != 0 ? pixRotate(mask, static_cast<l_float32>(degrees * kPi / 180.0),
                                                   L_ROTATE_SAMPLING, L_BRING_IN_WHITE, 0, 0)
                                       : pixClone(mask);
            // Windows-style colour numbers: 0x00BBGGRR.
            l_uint32 rgb = 0;
            composeRGBPixel(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, &rgb);
            if (turned)
                pixPaintThroughMask(layer, turned, (w - pixGetWidth(turned)) / 2,
                                    (h - pixGetHeight(turned)) / 2, rgb);
            pixDestroy(&turned);
            pixDestroy(&mask);
        }
        bmfDestroy(&font);
    }
    Pix* out = ok ? pixBlend(base, layer, 0, 0, static_cast<l_float32>(opacity)) : nullptr;
    if (out)
        pixCopyResolution(out, pix);
    pixDestroy(&layer);
    pixDestroy(&base);
    return answer(L, "Watermark", out);
}

// Stitch({img, img, ...}): the pages one under another on white, as wide as the widest.
int stitch(lua_State* L)
{
    std::vector<Pix*> pages;
    for (lua_Integer i = 1; lua_istable(L, 1) && i <= 10000; ++i) {
        lua_rawgeti(L, 1, i);
        Pix* pix = toImage(L, -1);
        lua_pop(L, 1);
        if (!pix)
            break;
        pages.push_back(pix);
    }
    l_int64 width = 0, height = 0;
    for (Pix* pix : pages) {
        width = std::max<l_int64>(width, pixGetWidth(pix));
        height += pixGetHeight(pix);
    }
    Pix* out = nullptr;
    // At most 2^28 pixels (a gigabyte).
    if (!pages.empty() && height <= 1000000 && width * height <= (l_int64(1) << 28)) {
        out = pixCreate(static_cast<l_int32>(width), static_cast<l_int32>(height), 32);
        if (out) {
            pixSetAll(out);
            pixCopyResolution(out, pages.front());
        }
        l_int32 y = 0;
        for (Pix* pix : pages) {
            Pix* colour = out ? pixConvertTo32(pix) : nullptr;
            if (!colour) {
                pixDestroy(&out);
                break;
            }
            pixRasterop(out, 0, y, pixGetWidth(colour), pixGetHeight(colour), PIX_SRC, colour, 0, 0);
            y += pixGetHeight(colour);
            pixDestroy(&colour);
        }
    }
    return answer(L, "Stitch", out);
}

} // namespace

// Puts the page functions into the state's globals.
void registerImageEnhance(lua_State* L)
{
    const luaL_Reg functions[] = {{"Resize", resize},
                                  {"IsBlankPage", isBlankPage},
                                  {"AutoRotate", autoRotate},
                                  {"Deskew", deskew},
                                  {"GetAutoCrop", getAutoCrop},
                                  {"Crop", crop},
                                  {"FringeRemoval", fringeRemoval},
                                  {"Descreen", descreen},
                                  {"GetBkgLevel", getBkgLevel},
                                  {"BackgroundRemoval", backgroundRemoval},
                                  {"GetAutoExposure", getAutoExposure},
                                  {"SetExposure", setExposure},
                                  {"GetAutoColor", getAutoColor},
                                  {"ColorCorrection", colorCorrection},
                                  {"Watermark", watermark},
                                  {"Stitch", stitch}};
    for (const luaL_Reg& f : functions) {
        lua_pushcfunction(L, f.func);
        lua_setglobal(L, f.name);
    }
}

} // namespace pictor
