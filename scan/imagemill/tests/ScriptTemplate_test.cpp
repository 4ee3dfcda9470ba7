// Script templates: loading, substitutions in one pass, annotations from comments only.
#include "CScriptTemplate.h"

#include "LibraryFiles.h"
#include "plat/path.h"
#include "plat/text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

using imagemill::CScriptTemplate;

namespace {

CScriptTemplate fromText(const std::wstring& text)
{
    CScriptTemplate t;
    std::wistringstream in(text);
    t.LoadStream(in);
    return t;
}

// A file beside this program, named for this process, removed at the end.
struct FileBeside {
    std::wstring name = L"template_" + std::to_wstring(::getpid()) + L".lua";
    std::filesystem::path path = imagemill::LibraryPath().parent_path() / plat::toPath(name);
    explicit FileBeside(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    ~FileBeside() { std::filesystem::remove(path); }
};

} // namespace

TEST(ScriptTemplate, OnlyThePlaceholdersOfTheTemplateAreSubstitutedInOnePass)
{
    struct Case {
        std::vector<std::pair<std::wstring, std::wstring>> values;
        const wchar_t* script;
    } cases[] = {
        {{{L"${A}", L"[${B}]"}, {L"${B}", L"x"}}, L"x[${B}][${B}]"},
        {{{L"${A}", L"x"}, {L"${B}", L"[${A}]"}}, L"[${A}]xx"},
        {{{L"${A}", L"<${A}>"}}, L"${B}<${A}><${A}>"},
        {{{L"", L"never"}}, L"${B}${A}${A}"},
        {{{L"${A}", L"1"}, {L"${A}${A}", L"2"}}, L"${B}2"},
    };
    for (const Case& c : cases) {
        CScriptTemplate t = fromText(L"${B}${A}${A}");
        for (const auto& [placeholder, replacement] : c.values)
            t.SetValue(placeholder, replacement);
        t.Preprocess();
        EXPECT_EQ(t.GetScriptText(), c.script);
    }

    // A value that names another placeholder, or holds Lua, stays inside its literal.
    CScriptTemplate t = fromText(L"prefix = ${FileName}\nfolder = ${DestFolder}\npass = ${JacPass}\n");
    t.SetString(L"${FileName}", L"scan_${JacPass}");
    t.SetString(L"${DestFolder}", L"/tmp/${JacUser}");
    t.SetString(L"${JacUser}", L"..os.execute(1)..");
    t.SetString(L"${JacPass}", L"1234");
    t.Preprocess();
    EXPECT_EQ(t.GetScriptText(), L"prefix = 'scan_${JacPass}'\nfolder = '/tmp/${JacUser}'\npass = '1234'\n");
}

TEST(ScriptTemplate, StringsCannotLeaveTheirLiteral)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* literal;
    } cases[] = {
        {L"C:/scan it's", L"'C:/scan it\\'s'"},
        {L"secret\\", L"'secret\\\\'"},
        {L"a\r\nb", L"'a\\r\\nb'"},
        {L"", L"''"},
    };
    for (const Case& c : cases) {
        CScriptTemplate t = fromText(L"x = ${V}");
        t.SetString(L"${V}", c.text);
        t.Preprocess();
        EXPECT_EQ(t.GetScriptText(), std::wstring(L"x = ") + c.literal) << plat::toUtf8(c.text);
    }
}

TEST(ScriptTemplate, AnnotationsComeOnlyFromComments)
{
    CScriptTemplate t = fromText(L"--@@completion DONE\n"
                                 L"print('--@@completion INSTRING')\n"
                                 L"x = 1 -- @@completion ##Done## end @@message MSG\n"
                                 L"--@@message\n"
                                 L"--@@progress\tP:  more\n"
                                 L"--[[ @@completion FIRST\n @@completion SECOND]]\n"
                                 L"local s = [[ --@@completion LONG ]]\n");
    t.Preprocess();
    EXPECT_EQ(t.GetCompletionStrings(),
              (std::vector<std::wstring>{L"DONE", L"##Done##", L"FIRST", L"SECOND"}));
    EXPECT_EQ(t.GetMessagePrefixes(), std::vector<std::wstring>{L"MSG"});
    EXPECT_EQ(t.GetProgressPrefixes(), std::vector<std::wstring>{L"P:"});
    // A copy preprocessed again adds its own words; the template kept by an engine has none.
    CScriptTemplate copy = t;
    copy.Preprocess();
    EXPECT_EQ(copy.GetCompletionStrings().size(), 8u);
    EXPECT_TRUE(fromText(L"print(1)").GetCompletionStrings().empty());
}

TEST(ScriptTemplate, FilesBesideTheLibrary)
{
    CScriptTemplate t = fromText(L"old ${V}");
    t.SetValue(L"${V}", L"kept");
    EXPECT_FALSE(t.LoadFile(L"NoSuchTemplate.lua"));
    t.Preprocess();
    EXPECT_EQ(t.GetScriptText(), L"old kept");

    FileBeside file("a\r\nb\r\xe9${V}\n");
    CScriptTemplate loaded = t;
    ASSERT_TRUE(loaded.LoadFile(file.name));
    loaded.Preprocess();
    EXPECT_EQ(loaded.GetScriptText(), L"a\nb\r\u00e9kept\n");

    FileBeside empty("");
    EXPECT_FALSE(CScriptTemplate().LoadFile(empty.name));
    std::wistringstream failed;
    failed.setstate(std::ios::failbit);
    EXPECT_FALSE(CScriptTemplate().LoadStream(failed));
}

TEST(ScriptTemplate, SplitKeepsTheDelimiter)
{
    using imagemill::SplitKeepDelimiter;
    EXPECT_EQ(SplitKeepDelimiter(L"a\nb\n", L'\n'), (std::vector<std::wstring>{L"a\n", L"b\n", L""}));
    EXPECT_EQ(SplitKeepDelimiter(L"ab", L'\n'), std::vector<std::wstring>{L"ab"});
    EXPECT_TRUE(SplitKeepDelimiter(L"", L'\n').empty());
    EXPECT_EQ(imagemill::AnnotationWord(L"@@completionX", L"@@completion"), L"");
    EXPECT_EQ(imagemill::AnnotationWord(L"x@@completion2 Y\r", L"@@completion"), L"Y");
}
