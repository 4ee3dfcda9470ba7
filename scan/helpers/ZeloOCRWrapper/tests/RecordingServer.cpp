// The recording OCR server.
#include "RecordingServer.h"

#include "plat/com_dispatch.h"
#include "plat/text.h"

#include <fstream>
#include <sstream>

namespace zelotest {

namespace {

// The path of a "[name](path)" or "[name](path,tail)" command.
std::string pathArgument(const std::wstring& command)
{
    const std::size_t open = command.find(L'(');
    std::wstring arg = command.substr(open + 1, command.size() - open - 2);
    return plat::toUtf8(arg.substr(0, arg.rfind(L',') == std::wstring::npos ? arg.size() : arg.rfind(L',')));
}

class RecordingServer : public plat::com::ComObject<plat::com::DispatchImpl<IQvrOcrServer>> {
public:
    HRESULT string_command(const BSTR& command, LONG* result) override
    {
        const std::wstring& text = command.str();
        ServerScript& s = serverScript();
        std::function<void(const std::wstring&)> hook;
        std::function<std::pair<HRESULT, bool>(const std::wstring&)> answer;
        {
            std::lock_guard l(s.lock);
            s.commands.push_back(text);
            hook = s.onCommand;
            answer = s.answer;
            if (text.rfind(L"[layout](", 0) == 0) {
                std::ifstream in(pathArgument(text), std::ios::binary);
                std::stringstream body;
                body << in.rdbuf();
                s.layouts.push_back(body.str());
            }
            if (text.rfind(L"[savewdw](", 0) == 0)
                std::ofstream(pathArgument(text), std::ios::binary) << s.zoneText;
        }
        if (hook)
            hook(text);
        const auto [hr, done] = answer ? answer(text) : std::make_pair(S_OK, true);
        if (result)
            *result = done ? 0x8000 : 0;
        return hr;
    }

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIQvrOcrServerInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo&, const plat::com::DispatchArgs& args,
                         VARIANT* result) override
    {
        LONG done = 0;
        const HRESULT hr = string_command(args.text(0), &done);
        if (result)
            *result = VARIANT(done);
        return hr;
    }
};

} // namespace

std::vector<std::wstring> ServerScript::taken()
{
    std::lock_guard l(lock);
    return commands;
}

void ServerScript::reset()
{
    std::lock_guard l(lock);
    commands.clear();
    layouts.clear();
    answer = nullptr;
    onCommand = nullptr;
    zoneText.clear();
}

ServerScript& serverScript()
{
    static ServerScript s;
    return s;
}

RecordingServerRegistration::RecordingServerRegistration()
{
    plat::com::registerClass(CLSID_QvrOcrServer, &plat::com::createObject<RecordingServer>);
}

RecordingServerRegistration::~RecordingServerRegistration()
{
    plat::com::unregisterClass(CLSID_QvrOcrServer);
}

} // namespace zelotest
