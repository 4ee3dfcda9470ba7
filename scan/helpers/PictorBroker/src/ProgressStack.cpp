// The progress model's markers and percentages.
#include "ProgressStack.h"
#include "plat/cnumbers.h"

#include <cmath>
#include <cwchar>

namespace {

// A number argument as "%lf" reads it; -1 when the token is no number.
double numberArg(const std::wstring& token)
{
    wchar_t* end = nullptr;
    plat::CNumbers c; // the engine writes C conventions
    double v = std::wcstod(token.c_str(), &end);
    return end == token.c_str() ? -1 : v;
}

// A count or index argument as "%i" reads it (decimal, 0x hexadecimal, 0 octal); -1 when no number.
int countArg(const std::wstring& token)
{
    wchar_t* end = nullptr;
    long v = std::wcstol(token.c_str(), &end, 0);
    if (end == token.c_str())
        return -1;
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFF ? -0x7FFFFFFF : static_cast<int>(v);
}

// The leading integer of text as atoi reads it.
int atoiOf(const std::wstring& text)
{
    return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

// Whether a weight lies within 0..100.
bool isWeight(double w)
{
    return w >= 0 && w <= 100;
}

} // namespace

// Copies the other entry's step.
ProgressEntry& ProgressEntry::operator=(const ProgressEntry& o)
{
    if (this != &o) {
        step = o.step->Clone();
        base = o.base;
    }
    return *this;
}

// One root level: a step of weight 0 at base 0.
ProgressStack::ProgressStack()
{
    entries_.emplace_back(std::make_unique<CProgress>(0), 0);
}

// "@Progress", "@SetProgress" and "@AddProgress" lines.
ProgressStack::MarkerEffect ProgressStack::HandleMarkerLine(const std::wstring& line)
{
    MarkerEffect effect;
    if (line.starts_with(L"@Progress")) {
        HandleProgressMarker(line, effect);
        return effect;
    }
    bool set = line.starts_with(L"@SetProgress");
    if (!set && !line.starts_with(L"@AddProgress"))
        return effect;
    effect.clearPrefixes = set;
    std::size_t space = line.find(L' ');
    if (space == std::wstring::npos)
        return effect;
    std::size_t start = line.find_first_not_of(L' ', space);
    if (start == std::wstring::npos)
        return effect;
    std::size_t end = line.find_first_of(L" \t\r\n", start);
    std::wstring word = line.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (!word.empty())
        effect.addPrefix = word;
    return effect;
}

// Tokens split at spaces; the keyword's effect; "Instr" names a progress prefix.
void ProgressStack::HandleProgressMarker(const std::wstring& line, MarkerEffect& effect)
{
    std::vector<std::wstring> tokens;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t end = line.find(L' ', at);
        if (end == std::wstring::npos)
            end = line.size();
        if (end > at)
            tokens.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    if (tokens.size() < 2)
        return;
    double percent = -1;
    if (Process(tokens, percent))
        effect.percent = percent;
    if (tokens[1] == L"Instr" && tokens.size() > 2)
        effect.addPrefix = tokens[2];
}

// Applies one marker to the stack.
bool ProgressStack::Process(const std::vector<std::wstring>& tokens, double& percent)
{
    if (tokens.size() < 2)
        return false;
    const std::wstring& key = tokens[1];
    std::size_t args = tokens.size() - 2;
    ProgressEntry& back = entries_.back();
    double end = back.base + back.step->dWeight;
    if (key == L"Set") {
        double v = args >= 1 ? numberArg(tokens[2]) : -1;
        if (tokens.size() != 3 || !isWeight(v))
            return false;
        back.step = std::make_unique<CProgress>(0);
        back.base = v;
        percent = Overall(entries_.size() - 1, 0);
        return true;
    }
    if (key == L"Instr" || key == L"Call") {
        if (args < 2)
            return false;
        double w = numberArg(tokens[3]);
        if (!isWeight(w))
            return false;
        if (key == L"Instr")
            back.step = std::make_unique<CProgress_Instr>(tokens[2], w);
        else
            back.step = std::make_unique<CProgress_Func>(tokens[2], w);
        back.base = end;
        return false;
    }
    if (key == L"FuncB") {
        if (args < 1)
            return false;
        entries_.emplace_back(std::make_unique<CProgress>(0), 0);
        auto f = FindFunc(tokens[2]);
        if (!f)
            return false;
        percent = Overall(*f, 0);
        return true;
    }
    if (key == L"FuncE" || key == L"LoopE") {
        if (args < 1)
            return false;
        auto e = key == L"FuncE" ? FindFunc(tokens[2]) : FindLoop(tokens[2]);
        if (!e)
            return false;
        percent = Overall(*e, 100);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*e + 1), entries_.end());
        return true;
    }
    if (key == L"LoopB") {
        if (args < 3)
            return false;
        int n = countArg(tokens[3]);
        double w = numberArg(tokens[4]);
        if (n < 0 || !isWeight(w))
            return false;
        back.step = std::make_unique<CProgress_Loop>(tokens[2], w, n);
        back.base = end;
        entries_.emplace_back(std::make_unique<CProgress>(0), 0);
        auto l = FindLoop(tokens[2]);
        if (!l)
            return false;
        percent = Overall(*l, 0);
        return true;
    }
    if (key == L"LoopI") {
        if (args < 2)
            return false;
        int i = countArg(tokens[3]);
        auto l = FindLoop(tokens[2]);
        if (i < 0 || !l)
            return false;
        static_cast<CProgress_Loop&>(*entries_[*l].step).nIndex = i;
        percent = Overall(*l, 0);
        if (*l + 1 < entries_.size()) {
            entries_[*l + 1].base = 0;
            entries_[*l + 1].step = std::make_unique<CProgress>(0);
        }
        return true;
    }
    return false;
}

// Maps x up through every level to the root, cut to a whole number between levels.
double ProgressStack::Overall(std::size_t index, double x) const
{
    x = x < 0 ? 0 : x > 100 ? 100 : x;
    for (std::size_t i = index + 1; i-- > 0;) {
        const ProgressEntry& e = entries_[i];
        x = e.base + e.step->GetShare(static_cast<int>(std::trunc(x)));
    }
    return x;
}

// The overall percentage of "name:%number".
double ProgressStack::PercentOfLine(const std::wstring& line) const
{
    std::size_t mark = line.find(L":%");
    std::wstring name = line.substr(0, mark);
    auto e = FindInstr(name);
    if (!e)
        return 100;
    std::wstring after = mark == std::wstring::npos ? std::wstring() : line.substr(mark + 2);
    return Overall(*e, atoiOf(after));
}

// The innermost level whose step is of the kind and has the name.
template <class Kind> std::optional<std::size_t> ProgressStack::find(const std::wstring& name) const
{
    for (std::size_t i = entries_.size(); i-- > 0;)
        if (auto* k = dynamic_cast<const Kind*>(entries_[i].step.get()); k && k->GetName() == name)
            return i;
    return std::nullopt;
}

// The innermost function call of that name.
std::optional<std::size_t> ProgressStack::FindFunc(const std::wstring& name) const
{
    return find<CProgress_Func>(name);
}

// The innermost loop of that name.
std::optional<std::size_t> ProgressStack::FindLoop(const std::wstring& name) const
{
    return find<CProgress_Loop>(name);
}

// The innermost instruction (a loop and a call count) of that name.
std::optional<std::size_t> ProgressStack::FindInstr(const std::wstring& name) const
{
    return find<CProgress_Instr>(name);
}
