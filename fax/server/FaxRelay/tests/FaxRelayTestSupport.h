// What the fax server's tests share: a port monitor's pipe of their own, request blocks.
#pragma once

#include "CFaxRelayModule.h"

#include "RecordingPackage.h"

#include <faxcommon/PipeClient.h>

#include <plat/folders.h>

#include <plat/text.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>

namespace faxrelaytesting {

using namespace faxrelay;
using faxpipe::GetU32;
using faxpipe::PutU32;

constexpr DWORD kTimeout = 5000;

// A fax port's pipe that answers the port settings.
struct PortOwner {
    static constexpr const char* kPipeOwnerName = "FaxPort";
    std::atomic<int> calls{0};
    std::function<void()> before; // runs before each answer (a busy port)
    HRESULT OnMessage(const faxpipe::PipeCaller&, std::string& request, faxpipe::PipeReply& reply)
    {
        ++calls;
        if (before)
            before();
        const std::wstring text =
            GetU32(request, 0) == faxpipe::FAXWATCH_CMD_GET_PORT_INFO ? L"127.0.0.9" : L"private";
        const std::string utf16 = plat::toUtf16LeBytes(text);
        std::memset(request.data() + 12, 0, 520);
        std::memcpy(request.data() + 12, utf16.data(), utf16.size());
        reply.useRequest();
        return S_OK;
    }
};

inline void putText(std::string& block, std::size_t at, const std::wstring& text)
{
    const std::string utf16 = plat::toUtf16LeBytes(text);
    std::memcpy(block.data() + at, utf16.data(), utf16.size());
}

inline std::string request(std::uint32_t command)
{
    std::string r(faxpipe::kRequestSize, '\0');
    PutU32(r, 0, command);
    return r;
}

// A send request for the fax with recipients and a device account.
inline std::string sendRequest(std::uint32_t faxId, int recipients, const char* account = nullptr,
                               const char* password = nullptr)
{
    std::string r = request(faxpipe::FAXWATCH_CMD_FAX_START_SEND);
    PutU32(r, 4, faxId);
    PutU32(r, 12, 2408);
    putText(r, 16, L"CALDER PC Fax Port");
    std::size_t at = 536;
    for (int i = 0; i < recipients; ++i) {
        putText(r, at, L"0123" + std::to_wstring(10 + i)); // six characters and the terminator
        at += 2 * 7;
    }
    if (account) {
        FaxCredentials c{};
        EXPECT_EQ(CFaxCredentials::SetFromAccount(&c, account, password), S_OK);
        c.Flags = FAX_CREDENTIALS_GROUP;
        std::memcpy(r.data() + 2036, &c, sizeof c);
    }
    return r;
}

// The server's pipe and a port's, with the recording package in place of the engine's.
class FaxRelayRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        faxrelaytest::resetScript(plat::tempDir() / "FaxData");
        ASSERT_EQ(port_.Start(L"\\\\.\\pipe\\CALDER PC Fax Port"), S_OK);
        ASSERT_EQ(module_.pipeServer().Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)),
                  S_OK);
    }
    // One exchange: the status, the reply block in `r`.
    HRESULT call(std::string& r)
    {
        std::string reply(faxpipe::kRequestSize, '\0');
        const HRESULT hr = faxpipe::SendFaxRelayRequest(nullptr, r.data(), reply.data(), kTimeout);
        r = reply;
        return hr;
    }
    faxrelaytest::Registration registration_;
    PortOwner portOwner_;
    faxpipe::CPipeServerT<PortOwner> port_{portOwner_};
    CFaxRelayModule module_;
};

} // namespace faxrelaytesting
