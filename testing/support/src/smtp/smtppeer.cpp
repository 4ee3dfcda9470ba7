#include "qvrtest/smtppeer.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace qvrtest {

namespace {

// A file's bytes, empty when it is missing.
std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// The server on the reserved address, its messages in a folder of the test's temporary folder.
SmtpPeer::SmtpPeer(const std::string& user, const std::string& password, std::uint16_t port, bool starttls)
    : port_(port)
{
    folder_ =
        std::filesystem::temp_directory_path() / ("smtppeer-" + address_.ip() + "-" + std::to_string(port));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    child_ = std::make_unique<Child>();
    std::vector<std::string> args{
        QVR_SMTP_PEER_SCRIPT, "--host",         address_.ip(), "--port", std::to_string(port_),
        "--folder",           folder_.string(), "--lifetime",  "300"};
    if (!user.empty()) {
        args.insert(args.end(), {"--user", user, "--password", password});
    }
    if (starttls) {
        certificate_ = folder_ / "cert.pem";
        const std::filesystem::path key = folder_ / "key.pem";
        const ChildResult made =
            runChild("/usr/bin/openssl",
                     {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                      "/CN=" + address_.ip(), "-addext", "subjectAltName=IP:" + address_.ip(), "-keyout",
                      key.string(), "-out", certificate_.string()},
                     {}, 20000);
        if (!made.started || made.timedOut || made.exitCode != 0)
            throw std::runtime_error("openssl made no test certificate");
        args.insert(args.end(), {"--tls-cert", certificate_.string(), "--tls-key", key.string()});
    }
    if (!child_->start("/usr/bin/python3", args) || !child_->waitForOutput("ready", 20000))
        throw std::runtime_error("the SMTP peer did not start: " + child_->kill().describe());
}

// Stops the server by its pid.
SmtpPeer::~SmtpPeer()
{
    if (child_)
        child_->kill();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

// Each finished message with its envelope.
std::vector<SmtpPeer::Mail> SmtpPeer::Mails() const
{
    std::vector<Mail> mails;
    for (int n = 1;; ++n) {
        const std::filesystem::path base = folder_ / std::to_string(n);
        if (!std::filesystem::exists(base.string() + ".eml"))
            break;
        Mail m;
        m.data = readAll(base.string() + ".eml");
        std::istringstream env(readAll(base.string() + ".env"));
        for (std::string line; std::getline(env, line);) {
            if (line.rfind("from ", 0) == 0)
                m.from = line.substr(5);
            else if (line.rfind("rcpt ", 0) == 0)
                m.rcpt.push_back(line.substr(5));
            else if (line == "auth 1")
                m.authenticated = true;
            else if (line == "authtls 1")
                m.authAfterTls = true;
        }
        mails.push_back(std::move(m));
    }
    return mails;
}

// The list the server reads at each RCPT, replaced whole.
void SmtpPeer::RefuseRecipients(const std::vector<std::string>& addresses) const
{
    const std::filesystem::path part = folder_ / "refused.part";
    {
        std::ofstream out(part);
        for (const std::string& a : addresses)
            out << a << "\n";
    }
    std::filesystem::rename(part, folder_ / "refused");
}

// Polls the folder.
bool SmtpPeer::WaitForMails(std::size_t count, std::uint32_t timeoutMs) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Mails().size() < count) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace qvrtest
