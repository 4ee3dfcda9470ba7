// The base of the Kiln object's engines. An engine owns one image processor, keeps a script
// template, runs it (asynchronously, its end reported by an event, or synchronously with a time
// limit), turns the image processor's events into calls to its owner and reads the run's output
// and error text into one result HRESULT and one error text. Used on the thread that made it.
#pragma once

#include "CScriptTemplate.h"
#include "EngineOutput.h"
#include "IEngineOwner.h"
#include "PictorBroker/PictorBrokerLib.h"
#include "plat/com.h"
#include "plat/variant.h"

#include <string>
#include <vector>

namespace imagemill {

class CEngineSink;

class CEngAbs : public plat::com::ComObject<IUnknown> {
public:
    // Makes an engine of class T with its image processor; without one there is no engine.
    template <class T> static HRESULT CreateEngine(ComPtr<T>& out)
    {
        out.reset();
        ComPtr<T> engine = plat::com::makeObject<T>();
        if (HRESULT hr = engine->CreateImageProcessor(); FAILED(hr))
            return hr;
        out = std::move(engine);
        return S_OK;
    }

    void SetOwner(IEngineOwner* owner, int id);
    // Advises the sink: E_UNEXPECTED without an image processor, E_FAIL when connected already.
    HRESULT Connect();
    void Disconnect();
    // Clears the run flags, the result and the last progress.
    void Reset();
    // The template from a file beside the library, or from a text.
    bool LoadScript(const std::wstring& fileName);
    bool LoadScriptText(const std::wstring& text);
    // Starts a run whose end comes as the completion event.
    HRESULT RunAsync();
    // Runs the template and waits at most 30 s; output and error are copies of the run's texts.
    HRESULT RunScript(BSTR& output, BSTR& error);
    // An asynchronous run over the input files, which are handed to the script and forgotten.
    HRESULT StartWithInputs();
    // Asks a running, not yet cancelled run to stop; the run then ends with S_FALSE.
    void Cancel();

    // The step's own start (bLastBatch: no more input will come) and synchronous run.
    virtual HRESULT Start(bool bLastBatch) = 0;
    virtual HRESULT RunSync(BSTR& output, BSTR& error) = 0;

    // A page file a script names (maybe in double quotes): kept and reported when it exists.
    void AddPageFile(const std::wstring& message);
    // The path a page message names: its first two double quotes removed, backslashes as slashes.
    static std::wstring PageFilePath(const std::wstring& message);
    // The template runs use (the scan template, for instance, comes from the client).
    CScriptTemplate& Script() { return m_Script; }
    // One event of the image processor, on the engine's thread.
    void HandleEvent(DISPID id, const std::vector<VARIANT>& args);

    int Id() const { return m_nId; }
    HRESULT Result() const { return m_hrResult; }
    const BSTR& OutputText() const { return m_bstrOutput; }
    const BSTR& ErrorText() const { return m_bstrError; }
    bool IsRunning() const { return m_bRunning; }
    bool IsCancelled() const { return m_bCancelled; }
    bool IsCompleted() const { return m_bCompleted; }
    void SetAppKey(const std::wstring& key) { m_strAppKey = key; }
    const std::wstring& AppKey() const { return m_strAppKey; }
    const CEngineOutput& Output() const { return m_Output; }
    std::vector<std::wstring>& InputFiles() { return m_InputFiles; }
    std::vector<std::wstring>& NewOutputFiles() { return m_NewOutputFiles; }
    std::vector<std::wstring>& AllOutputFiles() { return m_AllOutputFiles; }

protected:
    CEngAbs();
    ~CEngAbs() override;

    // The image processor's events: completion, progress, messages and previews.
    virtual void OnCompleted(HRESULT hr);
    virtual void OnProgress(double dPercents, const BSTR& bstrCommand);
    virtual void OnMessage(const BSTR& bstrPrefix, const BSTR& bstrMessage);
    virtual void OnPreview(LONG lPercents, const BSTR& bstrFile);

    // The parameter step the stitch and save engines share: the file lists emptied, the file name
    // kept, the template loaded (a missing one leaves the old), the destination folder kept and
    // "${DestFolder}" and "${FileName}" set.
    void SetOutput(const wchar_t* templateName, const BSTR& destFolder, const BSTR& fileName);
    // Overrides the result of the last run.
    void SetResult(HRESULT hr) { m_hrResult = hr; }
    // The input run of the Stitch, Proc and Save engines: the inputs handed over, then RunScript.
    HRESULT RunWithInputs(BSTR& output, BSTR& error);

    IEngineOwner* m_pOwner = nullptr;
    CScriptTemplate m_Script;
    bool m_bTemplateFromFile = false; // the template came from a file beside the library
    std::wstring m_strDestFolder;
    std::wstring m_strFileName;
    bool m_bTraceProgress = false;
    bool m_bTraceLua = false;

private:
    HRESULT CreateImageProcessor();
    // Copies the template, fills "${TEMP}", preprocesses and hands script and annotations over.
    HRESULT SetUpScript();
    // The end of an asynchronous run; a second one is ignored.
    void OnEvCompleted(LONG dwStatus);
    // Fetches the output and error texts and turns them into the result and the error text.
    void CollectResult(HRESULT status);
    // The output and error lines, traced when the "Lua" switch is on.
    void ProcessOutput(const std::wstring& output, const std::wstring& errorText);
    // Puts the input files into the template as "${SrcFiles}" and empties the list.
    void TakeInputs();

    ComPtr<CEngineSink> m_pSink;
    DWORD m_dwCookie = 0;
    bool m_bConnected = false;
    ComPtr<IImageProcessor> m_pImageProcessor;
    BSTR m_bstrOutput;
    BSTR m_bstrError;
    CEngineOutput m_Output;
    HRESULT m_hrResult = S_OK;
    ULONG m_dwLastProgress = 0;
    int m_nId = -1;
    std::wstring m_strAppKey;
    std::vector<std::wstring> m_InputFiles;
    std::vector<std::wstring> m_NewOutputFiles;
    std::vector<std::wstring> m_AllOutputFiles;
    bool m_bRunning = false;
    bool m_bCancelled = false;
    bool m_bCompleted = false;
};

} // namespace imagemill
