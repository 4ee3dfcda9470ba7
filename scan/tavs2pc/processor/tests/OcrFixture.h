// The fixture of the OCR tests: a Qt application, no quitting, and the save folder in the home.
#pragma once

#include "S2PCScanProcessor.h"

#include "qvrtest/home.h"
#include "qvrtest/qtapp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class OcrFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvrtest::qtApp();
        CS2PCScanProcessor::SetQuitForTest([](int) {});
        save = qvrtest::currentHome().root() / "Scans";
        std::filesystem::create_directories(save);
    }
    void TearDown() override { CS2PCScanProcessor::SetQuitForTest(nullptr); }
    static std::string Read(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path save;
};
