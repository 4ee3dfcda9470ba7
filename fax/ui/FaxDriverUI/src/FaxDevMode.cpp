// The fax printer's device mode.
#include "faxdriverui/FaxDevMode.h"

#include <plat/text.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace faxdrv {

const PaperSize PaperSizeTable[kPaperCount] = {
    {u"A4", 9, 210, 297, 1678, 2292},     {u"A3", 8, 297, 420, 2374, 3241},
    {u"B4", 12, 250, 354, 1998, 2732},    {u"Letter", 1, 216, 279, 1728, 2156},
    {u"Legal", 5, 216, 356, 1728, 2744},
};

namespace {

std::atomic<std::uint32_t> g_testPaperSize{0};

// The private part of a device mode: dmSize bytes behind its start.
RORADOVURU* faxParamOf(DEVMODEW* devMode)
{
    return reinterpret_cast<RORADOVURU*>(reinterpret_cast<std::uint8_t*>(devMode) + devMode->dmSize);
}

} // namespace

std::uint32_t GetLocalePaperSize()
{
    if (const std::uint32_t fixed = g_testPaperSize.load())
        return fixed;
    locale_t locale = newlocale(LC_PAPER_MASK, "", nullptr);
    if (!locale)
        locale = newlocale(LC_PAPER_MASK, "C", nullptr);
    if (!locale)
        return 9;
    const auto width = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, locale)));
    const auto height = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, locale)));
    freelocale(locale);
    if (width == 216 && height == 279)
        return 1;
    if (width == 216 && height == 356)
        return 5;
    if (width == 297 && height == 420)
        return 8;
    return 9;
}

void SetLocalePaperSizeForTest(std::uint32_t paperSize)
{
    g_testPaperSize = paperSize;
}

std::size_t DefaultPaperIndex()
{
    return GetLocalePaperSize() == 1 ? kPaperLetter : kPaperA4;
}

void CopyFixedName(char16_t* destination, const char16_t* source, std::size_t count)
{
    if (!destination || count == 0)
        return;
    std::size_t i = 0;
    if (source)
        for (; i + 1 < count && source[i] != 0; ++i)
            destination[i] = source[i];
    for (; i < count; ++i)
        destination[i] = 0;
}

void InitFaxParam(RORADOVURU& faxParam)
{
    std::memset(&faxParam, 0, sizeof faxParam);
    faxParam.dwSizeOf = kFaxParamSize;
    faxParam.dwFlags = FAXPARAM_ASK_BEFORE_SEND;
}

void InitDevMode(FaxDevMode& devMode, const std::wstring* printerName, const RORADOVURU* faxParam)
{
    std::memset(&devMode, 0, sizeof devMode);
    devMode.dm.dmSpecVersion = kDevModeSpecVersion;
    devMode.dm.dmDriverVersion = kDevModeDriverVersion;
    devMode.dm.dmSize = kDevModePublicSize;
    devMode.dm.dmDriverExtra = kFaxParamSize;
    if (!printerName || !faxParam) {
        InitFaxParam(devMode.fax);
        return;
    }
    devMode.fax = *faxParam;
    const PaperSize& paper = PaperSizeTable[DefaultPaperIndex()];
    DEVMODEW& dm = devMode.dm;
    const std::u16string name = plat::toUtf16(*printerName);
    CopyFixedName(dm.dmDeviceName, name.c_str(), 32);
    dm.dmFields = kFaxDevModeFields;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmPaperSize = paper.code;
    dm.dmPaperLength = static_cast<std::int16_t>(paper.lengthMm * 10);
    dm.dmPaperWidth = static_cast<std::int16_t>(paper.widthMm * 10);
    dm.dmScale = 100;
    dm.dmCopies = 1;
    dm.dmDefaultSource = DMBIN_AUTO;
    dm.dmPrintQuality = static_cast<std::int16_t>(paper.dpiX());
    dm.dmYResolution = static_cast<std::int16_t>(paper.dpiY());
    dm.dmTTOption = DMTT_BITMAP;
    CopyFixedName(dm.dmFormName, paper.formName, 32);
    dm.dmPelsWidth = static_cast<std::uint32_t>(paper.widthPx);
    dm.dmPelsHeight = static_cast<std::uint32_t>(paper.lengthPx);
}

std::uint16_t GetDevModeSpecVersion(const DEVMODEW* devMode)
{
    if (!devMode)
        return 0;
    return devMode->dmSize == kDevModePublicSize ? kDevModeSpecVersion : devMode->dmSpecVersion;
}

bool ValidateDevMode(DEVMODEW* dm)
{
    if (!dm || dm->dmSize < kDevModePublicSize || dm->dmSpecVersion != kDevModeSpecVersion ||
        dm->dmDriverVersion != kDevModeDriverVersion || dm->dmDriverExtra < kFaxParamSize)
        return false;
    dm->dmSize = kDevModePublicSize;
    const std::int16_t orientation =
        (dm->dmFields & DM_ORIENTATION) && (dm->dmOrientation == DMORIENT_PORTRAIT || dm->dmOrientation == DMORIENT_LANDSCAPE)
            ? dm->dmOrientation
            : DMORIENT_PORTRAIT;
    const PaperSize* paper = nullptr;
    if (dm->dmFields & DM_PAPERSIZE) {
        for (const PaperSize& p : PaperSizeTable)
            if (!paper && p.code == dm->dmPaperSize)
                paper = &p;
    } else if ((dm->dmFields & DM_PAPERLENGTH) && (dm->dmFields & DM_PAPERWIDTH)) {
        for (const PaperSize& p : PaperSizeTable)
            if (!paper && p.lengthMm * 10 == dm->dmPaperLength && p.widthMm * 10 == dm->dmPaperWidth)
                paper = &p;
    }
    if (!paper)
        paper = &PaperSizeTable[DefaultPaperIndex()];
    dm->dmFields = (dm->dmFields & kFaxDevModeFields) | DM_COPIES;
    const std::uint32_t f = dm->dmFields;
    const bool landscape = orientation == DMORIENT_LANDSCAPE;
    if (f & DM_DEFAULTSOURCE)
        dm->dmDefaultSource = DMBIN_AUTO;
    if (f & DM_PAPERSIZE)
        dm->dmPaperSize = paper->code;
    if (f & DM_PAPERLENGTH)
        dm->dmPaperLength = static_cast<std::int16_t>(paper->lengthMm * 10);
    if (f & DM_PAPERWIDTH)
        dm->dmPaperWidth = static_cast<std::int16_t>(paper->widthMm * 10);
    if (f & DM_FORMNAME)
        CopyFixedName(dm->dmFormName, paper->formName, 32);
    if (f & DM_TTOPTION)
        dm->dmTTOption = DMTT_BITMAP;
    if (f & DM_ORIENTATION)
        dm->dmOrientation = orientation;
    if (f & DM_PELSWIDTH)
        dm->dmPelsWidth = static_cast<std::uint32_t>(landscape ? paper->lengthPx : paper->widthPx);
    if (f & DM_PELSHEIGHT)
        dm->dmPelsHeight = static_cast<std::uint32_t>(landscape ? paper->widthPx : paper->lengthPx);
    if (f & DM_PRINTQUALITY)
        dm->dmPrintQuality = static_cast<std::int16_t>(paper->dpiX());
    if (f & DM_YRESOLUTION)
        dm->dmYResolution = static_cast<std::int16_t>(paper->dpiY());
    if (f & DM_SCALE)
        dm->dmScale = std::clamp<std::int16_t>(dm->dmScale, 10, 400);
    dm->dmCopies = 1;
    RORADOVURU* fax = faxParamOf(dm);
    if (fax->dwSizeOf != kFaxParamSize) {
        std::memset(fax, 0, sizeof *fax);
        fax->dwSizeOf = kFaxParamSize;
    }
    dm->dmDriverExtra = kFaxParamSize;
    return true;
}

int MergeDevMode(const DEVMODEW* source, DEVMODEW* destination)
{
    if (!source || !destination)
        return -1;
    const std::uint16_t sourceVersion = GetDevModeSpecVersion(source);
    const std::uint16_t version = GetDevModeSpecVersion(destination);
    if (sourceVersion == 0 || version == 0)
        return -1;
    const std::uint16_t driverVersion = destination->dmDriverVersion;
    const std::uint16_t size = destination->dmSize;
    const std::uint16_t extra = destination->dmDriverExtra;
    const std::uint16_t sourceSize = source->dmSize;
    const std::uint16_t sourceExtra = source->dmDriverExtra;
    const std::size_t publicBytes = std::min(sourceSize, size);
    if (source != destination)
        std::memmove(destination, source, publicBytes);
    destination->dmSpecVersion = version;
    destination->dmDriverVersion = driverVersion;
    destination->dmSize = size;
    destination->dmDriverExtra = extra;
    std::uint8_t* to = reinterpret_cast<std::uint8_t*>(destination) + size;
    if (extra == kFaxParamSize && extra >= sourceExtra)
        InitFaxParam(*reinterpret_cast<RORADOVURU*>(to));
    const std::size_t privateCount = std::min(sourceExtra, extra);
    if (source != destination)
        std::memmove(to, reinterpret_cast<const std::uint8_t*>(source) + sourceSize, privateCount);
    // No room for dwSizeOf behind a shorter private part.
    if (extra >= sizeof(std::uint32_t)) {
        const std::uint32_t sizeOf = kFaxParamSize;
        std::memcpy(to, &sizeOf, sizeof sizeOf);
    }
    return static_cast<int>(publicBytes + privateCount);
}

bool CopyDevModeToOutput(const DEVMODEW* working, const DEVMODEW* input, DEVMODEW* output)
{
    if (!working || !output)
        return false;
    if (!input) {
        std::memmove(output, working, std::size_t(working->dmSize) + working->dmDriverExtra);
        return true;
    }
    const DEVMODEW* bySize = input->dmSize < working->dmSize ? input : working;
    const DEVMODEW* byExtra = input->dmDriverExtra < working->dmDriverExtra ? input : working;
    const std::uint16_t specVersion = bySize->dmSpecVersion, size = bySize->dmSize;
    const std::uint16_t driverVersion = byExtra->dmDriverVersion, extra = byExtra->dmDriverExtra;
    output->dmSpecVersion = specVersion;
    output->dmSize = size;
    output->dmDriverVersion = driverVersion;
    output->dmDriverExtra = extra;
    return MergeDevMode(working, output) > 0;
}

std::wstring PhonesToText(const char16_t* szzPhones)
{
    std::u16string text;
    for (std::size_t i = 0; i < kPhonesUnits; ++i) {
        if (szzPhones[i] == 0) {
            if (i + 1 >= kPhonesUnits || szzPhones[i + 1] == 0)
                break;
            text.push_back(u',');
        } else {
            text.push_back(szzPhones[i]);
        }
    }
    return plat::fromUtf16(text);
}

std::string ShowDevModeTrace(const DEVMODEW* dm)
{
    if (!dm)
        return "(null)";
    std::string pieces;
    char piece[96];
    const std::uint32_t f = dm->dmFields;
    if (f & DM_ORIENTATION) {
        std::snprintf(piece, sizeof piece, "Orient=%s, ", dm->dmOrientation == DMORIENT_LANDSCAPE ? "Land" : "Port");
        pieces += piece;
    }
    if (f & DM_PAPERSIZE) {
        std::snprintf(piece, sizeof piece, "Size=%i, ", dm->dmPaperSize);
        pieces += piece;
    }
    if ((f & DM_PAPERWIDTH) && (f & DM_PAPERLENGTH)) {
        std::snprintf(piece, sizeof piece, "Width(dmm)=%i, Length=%i, ", dm->dmPaperWidth, dm->dmPaperLength);
        pieces += piece;
    }
    if ((f & DM_PELSWIDTH) && (f & DM_PELSHEIGHT)) {
        std::snprintf(piece, sizeof piece, "Width(px)=%i, Length=%i, ", static_cast<int>(dm->dmPelsWidth),
                      static_cast<int>(dm->dmPelsHeight));
        pieces += piece;
    }
    char line[512];
    std::snprintf(line, sizeof line, "%p->{Fields=%08Xh, %s, dmDriverExtra=%i}", static_cast<const void*>(dm),
                  static_cast<unsigned>(f), pieces.c_str(), dm->dmDriverExtra);
    return line;
}

std::string ShowFaxParamTrace(const RORADOVURU* faxParam)
{
    if (!faxParam)
        return "(null)";
    char line[512];
    std::snprintf(line, sizeof line, "%p->{dwSizeOf=%u, szzPhones='%s'}", static_cast<const void*>(faxParam),
                  static_cast<unsigned>(faxParam->dwSizeOf), plat::toUtf8(PhonesToText(faxParam->szzPhones)).c_str());
    return line;
}

std::vector<std::wstring> PhoneList(const char16_t* szzPhones)
{
    std::vector<std::wstring> out;
    std::size_t i = 0;
    while (i < kPhonesUnits && szzPhones[i] != 0) {
        std::u16string number;
        while (i < kPhonesUnits && szzPhones[i] != 0)
            number.push_back(szzPhones[i++]);
        out.push_back(plat::fromUtf16(number));
        ++i;
    }
    return out;
}

std::size_t SetPhoneList(RORADOVURU& faxParam, const std::vector<std::wstring>& numbers)
{
    std::memset(faxParam.szzPhones, 0, sizeof faxParam.szzPhones);
    std::size_t at = 0, written = 0;
    for (const std::wstring& n : numbers) {
        const std::u16string u = plat::toUtf16(n);
        // The number, its zero and the list's closing zero.
        if (u.empty() || at + u.size() + 2 > kPhonesUnits)
            continue;
        std::memcpy(faxParam.szzPhones + at, u.data(), u.size() * 2);
        at += u.size() + 1;
        ++written;
    }
    return written;
}

} // namespace faxdrv
