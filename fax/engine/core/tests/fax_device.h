// A simulated fax device for the engine's send, journal and package tests: devsim's fax unit (FAX3,
// so on port 9402) on a loopback address of its own with snmpd giving its device ID, and fax image
// files of grey pages made through the page import.
#pragma once

#include "PageImport.h"
#include "fax_agents.h"

#include "devsim/device.h"
#include "plat/folders.h"
#include "plat/path.h"
#include "plat/text.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace faxtest {

inline constexpr const char* kFax3DeviceId = "MFG:Acme;CMD:PCL;MDL:X 100;MODE:PCL,FAX3;";

struct FaxDevice {
    // `responder`: SNMP from devsim's own responder, whose values a test changes while it runs.
    explicit FaxDevice(const std::function<void(devsim::Description&)>& edit = {},
                       const std::string& deviceId = kFax3DeviceId, bool responder = false)
    {
        devsim::Description d;
        d.model = "QVR F100";
        d.snmp = FaxAgentSnmp(deviceId);
        d.fax.present = true;
        d.fax.fax3 = true;
        if (edit)
            edit(d);
        devsim::Options options = devsim::Options::at(address.ip());
        options.snmpResponder = responder;
        sim = std::make_unique<devsim::Device>(d, options);
        sim->start();
    }
    const std::string& ip() const { return address.ip(); }
    devsim::FaxRecords records() const { return sim->fax()->records(); }
    // The records once `done` holds of them (at most 5 s).
    devsim::FaxRecords settle(const std::function<bool(const devsim::FaxRecords&)>& done) const
    {
        for (int i = 0; i < 1000; ++i) {
            devsim::FaxRecords r = records();
            if (done(r))
                return r;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return records();
    }
    // How many status queries the unit answered: one for every session that got as far.
    static std::size_t StatusQueries(const devsim::FaxRecords& r)
    {
        std::size_t n = 0;
        for (std::uint8_t q : r.queries)
            n += q == 0x03;
        return n;
    }

    qvrtest::LoopbackAddress address;
    std::unique_ptr<devsim::Device> sim;
};

// A grey page block: white with dark strokes in lines of text, and a gradient band.
struct GreyBlock {
    PageBlockHeader header{};
    std::vector<std::uint8_t> pixels;
    GreyBlock(std::uint32_t w, std::uint32_t h, unsigned seed = 1)
    {
        const std::uint32_t row = (w + 3) & ~3u;
        header = {kPageBlockMagic, 20, row * h, w, h};
        pixels.assign(std::size_t(row) * h, 255);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                std::uint8_t& p = pixels[std::size_t(y) * row + x];
                if (y % 40 > 10 && y % 40 < 30 && (x / 7 + y / 40 + seed) % 5 < 2)
                    p = static_cast<std::uint8_t>((x * 13 + seed * 31) % 90);
                else if (y > h / 2 && y < h / 2 + 30)
                    p = static_cast<std::uint8_t>(x * 255 / w);
            }
    }
};

// A fax image file of the blocks' pages.
inline std::filesystem::path WriteFaxImage(const std::string& name, const std::vector<GreyBlock>& blocks)
{
    const std::filesystem::path file = plat::tempDir() / name;
    std::unique_ptr<Bitmap> first;
    for (std::uint32_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(CreatePageBitmap(i, blocks[i].header, blocks[i].pixels.data(), GreyPalette(),
                                   plat::toWide(file).c_str(), first),
                  S_OK);
    return file;
}

// A fax image file of the blocks' pixels as they are, landscape ones too (the page import would turn
// those).
inline std::filesystem::path WriteFaxImageAsIs(const std::string& name, const std::vector<GreyBlock>& blocks)
{
    const std::filesystem::path file = plat::tempDir() / name;
    CLSID tiff{};
    GetEncoderClsid(L"image/tiff", tiff);
    std::unique_ptr<Bitmap> first;
    for (const GreyBlock& b : blocks) {
        auto page = std::make_unique<Bitmap>(b.header.width, b.header.height);
        std::memcpy(page->LockBits(), b.pixels.data(), b.pixels.size());
        page->SetResolution(203, 196);
        if (!first) {
            first = std::move(page);
            EXPECT_EQ(first->Save(file, tiff, EncoderValueMultiFrame), S_OK);
        } else {
            EXPECT_EQ(first->SaveAdd(*page), S_OK);
        }
    }
    return file;
}

} // namespace faxtest
