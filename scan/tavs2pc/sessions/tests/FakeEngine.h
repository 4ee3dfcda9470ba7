// An image processor for tests, registered under the real one's class: it records the commands it
// is given and answers each completion text as the test scripted it. A page fetch it answers with
// S_OK writes the named file.
#pragma once

#include "ZeloPicEngine/ZeloPicEngineLib.h"

#include <plat/com_connection.h>
#include <plat/text.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fakeengine {

// One answer: the status, the output text and the error text.
struct Answer {
    HRESULT status = S_OK;
    std::wstring output;
    std::wstring error;
};

struct Script {
    std::mutex lock;
    std::vector<std::wstring> commands;             // in the order given
    std::map<std::wstring, Answer> sync;            // by completion text; S_OK when not scripted
    std::map<std::wstring, std::deque<Answer>> async; // by completion text, in turn; none: no answer
    std::map<std::wstring, Answer> asyncDefault;    // once the turns are used up
    std::wstring pendingError;

    void reset()
    {
        std::lock_guard<std::mutex> l(lock);
        commands.clear();
        sync.clear();
        async.clear();
        asyncDefault.clear();
        pendingError.clear();
    }
};

inline Script& script()
{
    static Script s;
    return s;
}

// The path between the quotes of a command, its escapes undone.
inline std::string QuotedPath(const std::wstring& command)
{
    std::wstring out;
    std::size_t start = command.find(L'\'');
    for (std::size_t i = start + 1; start != std::wstring::npos && i < command.size() && command[i] != L'\''; ++i) {
        if (command[i] == L'\\' && i + 1 < command.size())
            ++i;
        out += command[i];
    }
    return plat::toUtf8(out);
}

class Engine final : public plat::com::ComObject<IZeloImageProcessor_CALDER, IConnectionPointContainer> {
public:
    HRESULT GetTypeInfoCount(UINT* n) override { return n ? (*n = 0, S_OK) : E_POINTER; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    HRESULT SetUpProcessing(const BSTR& command, const BSTR& completion, LONG) override
    {
        std::lock_guard<std::mutex> l(script().lock);
        script().commands.push_back(command.str());
        command_ = command.str();
        completion_ = completion.str();
        output_.clear();
        return S_OK;
    }
    HRESULT PerformProcessing(LONG) override
    {
        std::lock_guard<std::mutex> l(script().lock);
        auto it = script().sync.find(completion_);
        Answer a = it == script().sync.end() ? Answer{} : it->second;
        output_ = a.output;
        if (!a.error.empty())
            script().pendingError = a.error;
        return a.status;
    }
    // Answers from the scripted turns by firing the completion event.
    HRESULT StartProcessing() override
    {
        Answer a;
        {
            std::lock_guard<std::mutex> l(script().lock);
            auto& turns = script().async[completion_];
            if (!turns.empty()) {
                a = turns.front();
                turns.pop_front();
            } else if (auto d = script().asyncDefault.find(completion_); d != script().asyncDefault.end()) {
                a = d->second;
            } else {
                return S_OK; // never answers
            }
            output_ = a.output;
            if (!a.error.empty())
                script().pendingError = a.error;
        }
        if (a.status == S_OK && completion_ == L"GetImageFile")
            std::ofstream(QuotedPath(command_)) << "page";
        point_.fire(DISPID_ZELO_EVCOMPLETED, {VARIANT(static_cast<LONG>(a.status))});
        return S_OK;
    }
    HRESULT GetOutput(BSTR* out) override
    {
        *out = BSTR(output_);
        output_.clear();
        return S_OK;
    }
    HRESULT GetError(BSTR* out) override
    {
        std::lock_guard<std::mutex> l(script().lock);
        *out = BSTR(script().pendingError);
        script().pendingError.clear();
        return S_OK;
    }
    HRESULT CancelProcessing() override
    {
        std::lock_guard<std::mutex> l(script().lock);
        script().commands.push_back(L"cancel");
        return S_OK;
    }
    HRESULT StopProcessing() override { return S_OK; }
    HRESULT IsCompleted(LONG*) override { return E_NOTIMPL; }
    HRESULT AddCompletionString(const BSTR&, LONG) override { return S_OK; }
    HRESULT AddScript(const BSTR&) override { return S_OK; }

    HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override
    {
        if (riid != DIID__IZeloImageProcessorEvents_CALDER)
            return CONNECT_E_NOCONNECTION;
        *point = &point_;
        point_.AddRef();
        return S_OK;
    }

private:
    plat::com::ConnectionPoint point_{static_cast<IZeloImageProcessor_CALDER*>(this),
                                      DIID__IZeloImageProcessorEvents_CALDER};
    std::wstring command_, completion_, output_;
};

} // namespace fakeengine
