// The log of what a simulated device was sent.
#include "devsim/records.h"

#include "plat/text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

namespace devsim {
namespace {

// Compares two header names without regard to case.
bool sameName(const std::string& a, const std::string& b)
{
    return plat::equalsNoCaseAscii(a, b);
}

const char* kindName(UsbRecord::Kind k)
{
    switch (k) {
    case UsbRecord::Kind::Open:
        return "open";
    case UsbRecord::Kind::Close:
        return "close";
    case UsbRecord::Kind::Write:
        return "write";
    case UsbRecord::Kind::Read:
        return "read";
    case UsbRecord::Kind::DeviceId:
        return "deviceid";
    case UsbRecord::Kind::Vendor:
        return "vendor";
    case UsbRecord::Kind::Timeouts:
        return "timeouts";
    }
    return "?";
}

} // namespace

std::string HttpRecord::header(const std::string& name) const
{
    for (const auto& [n, v] : headers)
        if (sameName(n, name))
            return v;
    return "";
}

void Recorder::setFolder(const std::filesystem::path& folder)
{
    std::lock_guard<std::mutex> l(lock_);
    folder_ = folder;
    if (!folder_.empty())
        std::filesystem::create_directories(folder_);
}

// Writes one numbered raw file and returns its name.
std::string Recorder::dump(const std::string& prefix, const std::string& bytes)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s-%05d.bin", prefix.c_str(), ++fileNo_);
    std::ofstream(folder_ / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return name;
}

void Recorder::logLine(const std::string& line)
{
    std::ofstream(folder_ / "records.log", std::ios::app) << line << '\n';
}

void Recorder::add(const HttpRecord& r)
{
    std::lock_guard<std::mutex> l(lock_);
    http_.push_back(r);
    if (folder_.empty())
        return;
    std::string line = "http " + r.method + " " + r.target + " attempt=" + std::to_string(r.attempt) +
                       " status=" + std::to_string(r.status) +
                       " credentials=" + (r.credentialsSent ? "yes" : "no");
    if (r.credentialsSent)
        line += " user=" + r.user + " valid=" + (r.credentialsValid ? "yes" : "no");
    line += " parts=" + std::to_string(r.parts.size());
    std::string head;
    for (const auto& [n, v] : r.headers)
        head += n + ": " + v + "\r\n";
    line += " headers=" + dump("http-headers", head);
    if (!r.body.empty())
        line += " body=" + dump("http-body", r.body);
    logLine(line);
}

void Recorder::add(TcpRecord record)
{
    std::lock_guard<std::mutex> l(lock_);
    tcp_.push_back(std::move(record));
    if (folder_.empty())
        return;
    const TcpRecord& r = tcp_.back();
    logLine("tcp " + std::to_string(r.port) + " connection=" + std::to_string(r.connection) +
            " bytes=" + std::to_string(r.bytes.size()) + " data=" + dump("tcp", r.bytes));
}

void Recorder::add(const UsbRecord& r)
{
    std::lock_guard<std::mutex> l(lock_);
    usb_.push_back(r);
    if (folder_.empty())
        return;
    std::string line = std::string("usb ") + kindName(r.kind);
    if (r.kind == UsbRecord::Kind::Timeouts)
        line += " whole=" + std::to_string(r.whole) + " write=" + std::to_string(r.write) +
                " read=" + std::to_string(r.read) + " between=" + std::to_string(r.between) +
                " retries=" + std::to_string(r.retries);
    if (r.kind == UsbRecord::Kind::Write || r.kind == UsbRecord::Kind::Read)
        line += " timeout=" + std::to_string(r.timeoutMs);
    if (r.kind == UsbRecord::Kind::Read || r.kind == UsbRecord::Kind::Vendor)
        line += " asked=" + std::to_string(r.length);
    if (!r.data.empty())
        line += " bytes=" + std::to_string(r.data.size()) + " data=" + dump("usb", r.data);
    logLine(line);
}

std::vector<HttpRecord> Recorder::http() const
{
    std::lock_guard<std::mutex> l(lock_);
    return http_;
}

std::vector<TcpRecord> Recorder::tcp() const
{
    std::lock_guard<std::mutex> l(lock_);
    return tcp_;
}

std::vector<UsbRecord> Recorder::usb() const
{
    std::lock_guard<std::mutex> l(lock_);
    return usb_;
}

std::string Recorder::tcpBytes(std::uint16_t port, int connection) const
{
    std::lock_guard<std::mutex> l(lock_);
    std::string out;
    for (const auto& r : tcp_)
        if (r.port == port && (connection == 0 || r.connection == connection))
            out += r.bytes;
    return out;
}

std::string Recorder::usbWritten() const
{
    std::lock_guard<std::mutex> l(lock_);
    std::string out;
    for (const auto& r : usb_)
        if (r.kind == UsbRecord::Kind::Write)
            out += r.data;
    return out;
}

std::vector<HttpRecord> Recorder::httpTo(const std::string& path) const
{
    std::lock_guard<std::mutex> l(lock_);
    std::vector<HttpRecord> out;
    for (const auto& r : http_)
        if (r.target.substr(0, r.target.find('?')) == path)
            out.push_back(r);
    return out;
}

void Recorder::clear()
{
    std::lock_guard<std::mutex> l(lock_);
    http_.clear();
    tcp_.clear();
    usb_.clear();
}

} // namespace devsim
