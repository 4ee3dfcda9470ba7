// The debug logger: its switch in the registry store and what it writes to the trace sink.
#include "statusmon/Logger.h"

#include <gtest/gtest.h>

#include "plat/registry.h"
#include "plat/trace.h"

namespace {

// Writes the switch as the given type and bytes.
void setSwitch(DWORD type, const std::vector<BYTE>& data)
{
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, L"Software\\Veltor\\PrintingAlert"), ERROR_SUCCESS);
    ASSERT_EQ(plat::regSetValue(key.handle(), L"BriselDebugMode", type, data.data(),
                                static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
}

} // namespace

// The switch decides by its first 4 bytes as a 16-bit-character store keeps them: "1" fits, so it
// turns logging on; a text of two characters or a value of five bytes does not.
TEST(Logger, SwitchAndWhatIsWritten)
{
    struct Case {
        const char* what;
        DWORD type;
        std::vector<BYTE> data;
        bool on;
    };
    const std::vector<BYTE> one = plat::regStringBytes(L"1");
    const std::vector<Case> cases = {
        {"no value", REG_NONE, {}, false},
        {"the number 0", REG_DWORD, {0, 0, 0, 0}, false},
        {"the number 1", REG_DWORD, {1, 0, 0, 0}, true},
        {"the text \"1\"", REG_SZ, one, true},
        {"the text \"12\"", REG_SZ, plat::regStringBytes(L"12"), false},
        {"five bytes", REG_BINARY, {1, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        plat::RegKey key;
        key.create(HKEY_CURRENT_USER, L"Software\\Veltor\\PrintingAlert");
        key.deleteValue(L"BriselDebugMode");
        if (c.type != REG_NONE)
            setSwitch(c.type, c.data);
        plat::TraceCapture trace;
        {
            Logger logger(L"*** BRISEL ***");
            EXPECT_EQ(logger.LoggingOn(), c.on) << c.what;
            logger.WriteDebugLine(L"[AUTOMATA] CFrameDlgT OnSize /");
            logger.WriteUserLog(L"%s %d", 42); // a format that does not match its arguments
        }
        const std::vector<std::string> want =
            c.on ? std::vector<std::string>{"*** BRISEL *** --> ENTER",
                                            "*** BRISEL ***: [AUTOMATA] CFrameDlgT OnSize /",
                                            "*** BRISEL *** <-- LEAVE"}
                 : std::vector<std::string>{};
        EXPECT_EQ(trace.lines(), want) << c.what;
    }
}

// Texts longer than their buffers are cut to 1023 characters.
TEST(Logger, LongTitleAndMessageAreCut)
{
    setSwitch(REG_DWORD, {1, 0, 0, 0});
    EXPECT_EQ(Logger::Instance(), Logger::Instance());
    plat::TraceCapture trace;
    {
        Logger logger(std::wstring(2000, L'x').c_str());
        logger.WriteDebugText(L"%ls", std::wstring(3000, L'y').c_str());
    }
    const auto lines = trace.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(1023, 'x'));
    EXPECT_EQ(lines[1], std::string(1023, 'y'));
}
