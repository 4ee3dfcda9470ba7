// The stand-in's job file, its record and its page list.
#include "JobFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace faxdesk {

namespace {

std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r");
    const auto e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

int bounded(const std::string& text, int low, int high, int fallback)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str())
        return fallback;
    return static_cast<int>(std::clamp<long>(v, low, high));
}

void copyField(char* field, std::size_t size, const std::string& text)
{
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, size - n);
}

} // namespace

Job parseJob(const std::string& text)
{
    Job job;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string name = trim(line.substr(0, eq));
        // Values keep their blanks: a sender of blanks is a case the receiver meets.
        std::string value = line.substr(eq + 1);
        if (!value.empty() && value.back() == '\r')
            value.pop_back();
        if (name == "date")
            job.date = value;
        else if (name == "time")
            job.time = value;
        else if (name == "sender")
            job.sender = value;
        else if (name == "receiver")
            job.receiver = value;
        else if (name == "device")
            job.device = trim(value);
        else if (name == "answer")
            job.waiting = bounded(value, 0, 1, 1) != 0;
        else if (name == "announce")
            job.announce = bounded(value, 0, 1, 1) != 0;
        else if (name == "pages")
            job.pages = bounded(value, 0, 2000, 1);
        else if (name == "width")
            job.shape.width = bounded(value, 1, 10000, job.shape.width);
        else if (name == "height")
            job.shape.height = bounded(value, 1, 20000, job.shape.height);
        else if (name == "xdpi")
            job.shape.xdpi = bounded(value, 1, 1200, job.shape.xdpi);
        else if (name == "ydpi")
            job.shape.ydpi = bounded(value, 1, 1200, job.shape.ydpi);
        else if (name == "stall")
            job.stallMs = bounded(value, 0, 10000, 0);
        else if (name.rfind("kind.", 0) == 0) {
            const int n = bounded(name.substr(5), 0, 2000, 0);
            if (n > 0)
                job.kinds[n] = trim(value);
        } else if (name.rfind("name.", 0) == 0) {
            const int n = bounded(name.substr(5), 0, 2000, 0);
            if (n > 0)
                job.names[n] = trim(value);
        }
    }
    return job;
}

void fillRecord(const Job& job, FaxJobInfo& record)
{
    std::memset(&record, 0, sizeof record);
    record.TotalPageCnt = static_cast<std::uint16_t>(job.pages);
    copyField(record.RcvPhoneNumString, sizeof record.RcvPhoneNumString, job.receiver);
    copyField(record.TrsmPhoneNumString, sizeof record.TrsmPhoneNumString, job.sender);
    copyField(record.Date, sizeof record.Date, job.date);
    copyField(record.Time, sizeof record.Time, job.time);
}

std::string pageFileName(int n)
{
    char name[32];
    std::snprintf(name, sizeof name, "page%04d.tif", n);
    return name;
}

std::string pageList(const Job& job)
{
    std::ostringstream out;
    out << "[Saved]\r\n";
    for (int n = 1; n <= job.pages; ++n) {
        auto named = job.names.find(n);
        out << n << '=' << (named != job.names.end() ? named->second : pageFileName(n)) << "\r\n";
        out << n << ".Width=" << job.shape.width << "\r\n";
        out << n << ".Height=" << job.shape.height << "\r\n";
        out << n << ".ResolutionX=" << job.shape.xdpi << "\r\n";
        out << n << ".ResolutionY=" << job.shape.ydpi << "\r\n";
        out << n << ".Compression=MMR\r\n";
    }
    return out.str();
}

} // namespace faxdesk
