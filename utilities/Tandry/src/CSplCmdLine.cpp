#include "CSplCmdLine.h"

#include "common/StringUtil.h"

namespace {

// A token that is a flag: its text without the "/" or "-".
bool flagText(const std::wstring& token, std::wstring& text)
{
    if (token.size() < 2 || (token[0] != L'/' && token[0] != L'-'))
        return false;
    text = token.substr(1);
    return true;
}

} // namespace

// Embedding, Automation and the four registration switches.
void CCommandLineInfo::Parse(const std::vector<std::wstring>& args)
{
    for (const std::wstring& token : args) {
        std::wstring name;
        if (!flagText(token, name))
            continue;
        if (StringUtil::EqualNoCase(name, L"Embedding"))
            m_bRunEmbedded = true;
        else if (StringUtil::EqualNoCase(name, L"Automation"))
            m_bRunAutomated = true;
        else if (StringUtil::EqualNoCase(name, L"RegServer"))
            m_nShellCommand = Shell::RegServer;
        else if (StringUtil::EqualNoCase(name, L"UnregServer"))
            m_nShellCommand = Shell::UnregServer;
        else if (StringUtil::EqualNoCase(name, L"RegServerPerUser"))
            m_nShellCommand = Shell::RegServerPerUser;
        else if (StringUtil::EqualNoCase(name, L"UnregServerPerUser"))
            m_nShellCommand = Shell::UnregServerPerUser;
    }
}

// Every token, flags without their sign.
void CSplCmdLine::Parse(const std::vector<std::wstring>& args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::wstring text;
        const bool flag = flagText(args[i], text);
        ParseParam(flag ? text : args[i], flag, i + 1 == args.size());
    }
}

// The four words ignoring case, then the task keywords as prefixes with case, else serve.
void CSplCmdLine::ParseParam(const std::wstring& param, bool, bool)
{
    static const struct {
        const wchar_t* word;
        Mode mode;
    } words[] = {{L"client", kRegister}, {L"server", kRegister}, {L"client_u", kUnregister}, {L"self", kSelfCheck}};
    for (const auto& w : words) {
        if (StringUtil::EqualNoCase(param, w.word)) {
            m_nMode = w.mode;
            m_strArg = w.word;
            return;
        }
    }
    static const struct {
        const wchar_t* keyword;
        Mode mode;
    } keywords[] = {{L"FAX2PC_DELETETASK", kFaxTaskDelete},          {L"SCAN2PC_DELETETASK", kScanTaskDelete},
                    {L"SCAN2PC_MODIFYTASK", kScanInstanceId},        {L"FAX2PC_MODIFYTASK", kFaxInstanceId},
                    {L"SCAN2PC_MODIFYTTOSTATUS", kScanTaskToStatus}, {L"SCAN2PC_MODIFYTTOSCAN", kStatusTaskToScan},
                    {L"FAX2PC_MODIFYTTOSTATUS", kFaxTaskToStatus},   {L"FAX2PC_MODIFYTTOFAX", kStatusTaskToFax}};
    for (const auto& k : keywords) {
        if (param.rfind(k.keyword, 0) != 0)
            continue;
        m_nMode = k.mode;
        const std::size_t equals = param.find(L'=');
        m_strArg = equals == std::wstring::npos ? param : param.substr(equals + 1);
        return;
    }
    m_nMode = kServe;
    m_strArg = L"server";
}

// The id before the first ":", the text after it.
void CSplCmdLine::SplitTaskArgument(const std::wstring& argument, std::int32_t& taskId, std::wstring& text)
{
    const std::size_t colon = argument.find(L':');
    if (colon == std::wstring::npos) {
        taskId = StringUtil::ToInt(argument);
        text = argument;
        return;
    }
    taskId = StringUtil::ToInt(argument.substr(0, colon));
    text = argument.substr(colon + 1);
}
