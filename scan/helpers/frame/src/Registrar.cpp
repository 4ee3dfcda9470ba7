// Expansion of registrar variables and the generic class script.
#include "frame/Registrar.h"

#include "plat/text.h"
#include "plat/trace.h"

namespace scanframe {

// A table from name-value pairs.
Replacements::Replacements(std::initializer_list<std::pair<const std::wstring, std::wstring>> values)
{
    for (const auto& [name, value] : values)
        set(name, value);
}

// Adds or replaces one variable.
void Replacements::set(const std::wstring& name, const std::wstring& value)
{
    values_[plat::toLowerAscii(name)] = value;
}

// The text of a variable.
const std::wstring* Replacements::find(const std::wstring& name) const
{
    auto it = values_.find(plat::toLowerAscii(name));
    return it == values_.end() ? nullptr : &it->second;
}

namespace {

// One text with its variables replaced; false for an unknown variable or an unclosed "%".
bool expandText(const std::wstring& text, const Replacements& values, std::wstring& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%') {
            out += text[i];
            continue;
        }
        std::size_t close = text.find(L'%', i + 1);
        if (close == std::wstring::npos)
            return false;
        std::wstring name = text.substr(i + 1, close - i - 1);
        if (name.empty())
            out += L'%';
        else if (const std::wstring* value = values.find(name))
            out += *value;
        else {
            plat::tracef("Registrar: no replacement for %%%s%%", plat::toUtf8(name).c_str());
            return false;
        }
        i = close;
    }
    return true;
}

// One key and everything below it with its variables replaced.
bool expandKey(const plat::com::RegistryKeySpec& key, const Replacements& values,
               plat::com::RegistryKeySpec& out)
{
    out.removal = key.removal;
    if (!expandText(key.name, values, out.name))
        return false;
    if (key.defaultValue) {
        out.defaultValue.emplace();
        if (!expandText(*key.defaultValue, values, *out.defaultValue))
            return false;
    }
    for (const plat::com::RegistryValue& v : key.values) {
        out.values.emplace_back();
        if (!expandText(v.name, values, out.values.back().name) ||
            !expandText(v.text, values, out.values.back().text))
            return false;
    }
    for (const plat::com::RegistryKeySpec& sub : key.subKeys) {
        out.subKeys.emplace_back();
        if (!expandKey(sub, values, out.subKeys.back()))
            return false;
    }
    return true;
}

} // namespace

// The script with its variables replaced.
HRESULT Registrar::expand(const plat::com::KeyTable& script, const Replacements& values,
                          plat::com::KeyTable& out)
{
    out.clear();
    for (const plat::com::RegistryKeySpec& key : script) {
        out.emplace_back();
        if (!expandKey(key, values, out.back()))
            return E_INVALIDARG;
    }
    return S_OK;
}

// Expands the script, then writes or removes it.
HRESULT Registrar::apply(const plat::com::KeyTable& script, const Replacements& values, bool perUser,
                         bool reg)
{
    plat::com::KeyTable table;
    if (HRESULT hr = expand(script, values, table); FAILED(hr))
        return hr;
    return reg ? plat::com::applyKeyTable(table, perUser) : plat::com::removeKeyTable(table, perUser);
}

// The class script of the libraries that fill it from their identity table.
const plat::com::KeyTable& Registrar::genericClassScript()
{
    static const plat::com::KeyTable script =
        plat::com::inprocClassKeys({.clsid = L"%CLSID%",
                                    .progId = L"%PROGID%",
                                    .version = L"%VERSION%",
                                    .description = L"%DESCRIPTION%",
                                    .module = L"%MODULE%",
                                    .threadingModel = L"%THREADING_MODEL%",
                                    .typeLib = L"%LIBID%"});
    return script;
}

// The identity values the generic class script is filled with.
Replacements Registrar::genericClassValues(REFCLSID clsid, REFGUID libid, const std::wstring& progId,
                                           const std::wstring& description,
                                           const std::wstring& threadingModel)
{
    return {{L"VERSION", L"1"},
            {L"DESCRIPTION", description},
            {L"CLSID", plat::com::formatGuid(clsid)},
            {L"LIBID", plat::com::formatGuid(libid)},
            {L"PROGID", progId},
            {L"THREADING_MODEL", threadingModel}};
}

} // namespace scanframe
