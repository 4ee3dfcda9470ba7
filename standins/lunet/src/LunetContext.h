// One engine context: its language data, the recogniser, its options and the state of its job,
// which other threads may read (progress) and stop (cancel) while the job runs.
#pragma once

#include "lunet/Lunet.h"

#include <tesseract/baseapi.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What a test setting (the environment variable LUNET_TEST, "key=value;...") asks of the engine:
// "word=<result>" for the Word check, "job=fail" or "job=slow:<ms>" for every job.
struct LunetTestSetting {
    int wordResult = kLunetWordNotInstalled;
    bool failJobs = false;
    unsigned slowMs = 0;

    static LunetTestSetting current();
};

class LunetContext {
public:
    explicit LunetContext(std::filesystem::path tessdata) : m_tessdata(std::move(tessdata)) {}

    // The folder to read language data from: the given one when it holds any, else LUNET_TESSDATA,
    // else the system's; empty when the folder found holds none.
    static std::filesystem::path findLanguageData(const std::filesystem::path& given);

    std::int32_t setLanguage(std::int32_t code);
    LunetImageOptions imageOptions() const { return m_image; }
    void setImageOptions(const LunetImageOptions& options) { m_image = options; }
    // The job: every page in turn, then the document.
    std::int32_t process(const std::vector<std::filesystem::path>& pages, const std::filesystem::path& output,
                         const LunetOutputFormat& format);
    std::int16_t progress() const { return m_progress.load(); }
    void cancel() { m_cancel = true; }

private:
    std::filesystem::path m_tessdata;
    std::mutex m_jobLock; // one job or language change at a time
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    std::string m_language;
    LunetImageOptions m_image{{1, 0, 1, 0, 0, 0, 0}, 0, 0};
    std::atomic<std::int16_t> m_progress{0};
    std::atomic<bool> m_cancel{false};
};
