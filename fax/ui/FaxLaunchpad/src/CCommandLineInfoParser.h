// The PC-fax launcher's command line: switches ("/" or "-") of keys with values after ":" or "=",
// read one token at a time. Each program argument is one token; a line given whole is split into
// tokens by Tokenize.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CCommandLineInfoParser {
public:
    CCommandLineInfoParser() = default;
    virtual ~CCommandLineInfoParser() = default;

    // Splits a whole line into tokens: at blanks, a blank inside the rest's first quoted stretch
    // keeping its token together; quotes stay in the tokens.
    static std::vector<std::wstring> Tokenize(std::wstring_view commandLine);
    // Stores the line and reads each of its tokens.
    void Parse(std::wstring_view commandLine);
    // Reads the program's arguments, each one token; the stored line is them joined by blanks.
    void ParseArguments(const std::vector<std::wstring>& arguments);

    // One token: a switch's text is split at its first separator into key and value.
    virtual void OnToken(const std::wstring& token, const std::wstring& text, bool isSwitch, bool isLast);
    // Applies one key (compared in lower case); false for a key it does not know.
    virtual bool OnKeyValue(const std::wstring& key, const std::wstring& value);

    std::wstring CommandLine() const { return commandLine_; }
    std::wstring CallerWindowName() const { return windowName_; }
    std::wstring PrinterName() const { return printerName_; }
    bool SilentFlag() const { return silent_; }
    int AppIt() const { return appIt_; }
    int AppIpcm() const { return appIpcm_; }
    bool OemAims() const { return oemAims_; }
    std::wstring ProgramPath() const { return programPath_; }
    std::wstring ProgramFolder() const { return programFolder_; }
    std::wstring ProgramFileName() const { return programFileName_; }
    std::wstring ProgramBaseName() const { return programBaseName_; }
    std::wstring ProgramExtension() const { return programExtension_; }
    bool ProgramHasFolder() const { return programHasFolder_; }

private:
    void readTokens(const std::vector<std::wstring>& tokens);
    void setProgramPath(const std::wstring& path);

    std::wstring commandLine_;
    std::wstring windowName_, printerName_;
    std::wstring programPath_, programFileName_, programBaseName_, programExtension_, programFolder_;
    std::wstring workingDir_, config_, oem_, oemMn_, oemMc_, oemAc_, oemAimsText_, appLp_;
    int appIt_ = 0;
    int appIpcm_ = 4;
    bool silent_ = false;
    bool oemAims_ = false;
    bool programHasFolder_ = false;
};
