// Where the file logger prints: the shared Log.txt, opened when the logger is made and appended to
// line by line. The file holds traffic dumps, so it is made readable by its owner only.
#pragma once

#include <string>

class PrintingPolicyFile {
public:
    static constexpr const char* kLineEnd = "\r\n";
    static constexpr bool kFileLineEnds = true;

    // Opens (or makes) Log.txt; a failure is reported on the module's "ODS" logger.
    PrintingPolicyFile();
    ~PrintingPolicyFile();
    PrintingPolicyFile(const PrintingPolicyFile&) = delete;
    PrintingPolicyFile& operator=(const PrintingPolicyFile&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    // Appends the whole text at the end of the file.
    bool Print(const char* text);

private:
    int m_fd = -1;
};
