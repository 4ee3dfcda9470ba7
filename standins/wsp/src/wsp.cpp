// The wireless-setup library: a stand-in for the installed program's library. Each call appends
// one line to the file named by QVR_WSP_RECORD: the function's name and its texts joined by "|",
// then the number of its further arguments that were not zero. It answers QVR_WSP_RESULT (0 by
// default).
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The narrow form of a wide text, one byte per character below 128, "?" for the others.
std::string narrow(const wchar_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out.push_back(*text < 128 ? static_cast<char>(*text) : '?');
    return out;
}

// Appends the call to the record file and answers the configured result.
int record(const char* name, std::initializer_list<const wchar_t*> texts,
           std::initializer_list<const void*> rest)
{
    if (const char* file = std::getenv("QVR_WSP_RECORD")) {
        std::string line = name;
        for (const wchar_t* t : texts)
            line += "|" + narrow(t);
        int set = 0;
        for (const void* p : rest)
            set += p != nullptr;
        line += "|" + std::to_string(set) + "\n";
        if (FILE* f = std::fopen(file, "a")) {
            std::fputs(line.c_str(), f);
            std::fclose(f);
        }
    }
    const char* result = std::getenv("QVR_WSP_RESULT");
    return result ? std::atoi(result) : 0;
}

} // namespace

#ifdef WSP_WITH_STARTEX
// Starts the setup for the device's printer and port.
extern "C" __attribute__((visibility("default"))) int WSP_StartEx(const wchar_t* dir, const wchar_t* mfg,
                                                                  const wchar_t* mdl, const wchar_t* printer,
                                                                  const wchar_t* port, const wchar_t* text,
                                                                  void* a, void* b, void* c)
{
    return record("WSP_StartEx", {dir, mfg, mdl, printer, port, text}, {a, b, c});
}
#endif

#ifdef WSP_WITH_START
// Starts the setup in the given language.
extern "C" __attribute__((visibility("default"))) int WSP_Start(const wchar_t* dir, const wchar_t* mfg,
                                                                const wchar_t* mdl, const wchar_t* lang,
                                                                void* a, void* b, void* c, void* d)
{
    return record("WSP_Start", {dir, mfg, mdl, lang}, {a, b, c, d});
}
#endif
