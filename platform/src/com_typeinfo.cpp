// The type information object over an interface's member table.
#include "plat/com_typeinfo.h"

#include "plat/com_dispatch.h"

namespace plat::com {
namespace {

class TableTypeInfo final : public ComObject<ITypeInfo> {
public:
    TableTypeInfo(const InterfaceInfo& info, LCID locale) : info_(info), locale_(locale) {}

    // The interface's IID, kind and member count.
    HRESULT GetTypeAttr(TYPEATTR* attr) override
    {
        if (!attr)
            return E_POINTER;
        *attr = {info_.iid, locale_, TKIND_DISPATCH, static_cast<WORD>(info_.members.size())};
        return S_OK;
    }

    // The member at index with its parameters' types and directions.
    HRESULT GetFuncDesc(UINT index, FUNCDESC* desc) override
    {
        if (!desc)
            return E_POINTER;
        if (index >= info_.members.size())
            return TYPE_E_ELEMENTNOTFOUND;
        const MemberInfo& m = info_.members[index];
        *desc = {m.id, INVOKE_FUNC, {}, VT_HRESULT};
        for (const ParamInfo& p : m.params)
            desc->params.push_back({p.type, p.out ? PARAMFLAG_FOUT : PARAMFLAG_FIN});
        return S_OK;
    }

    // The member's name, then its parameters' names.
    HRESULT GetNames(MEMBERID id, BSTR* names, UINT maxNames, UINT* count) override
    {
        if (!names || !count)
            return E_POINTER;
        *count = 0;
        const MemberInfo* m = info_.find(id);
        if (!m)
            return TYPE_E_ELEMENTNOTFOUND;
        if (maxNames > 0)
            names[(*count)++] = BSTR(m->name);
        for (const ParamInfo& p : m->params)
            if (*count < maxNames)
                names[(*count)++] = BSTR(p.name);
        return S_OK;
    }

    // Name lookup as the table's IDispatch does it.
    HRESULT GetIDsOfNames(const wchar_t** names, UINT count, MEMBERID* ids) override
    {
        return dispatchIdsOfNames(info_, names, count, ids);
    }

    // The name and help string of a member or of the interface.
    HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* docString, DWORD* helpContext,
                             BSTR* helpFile) override
    {
        std::wstring_view n = info_.name;
        std::wstring_view help = info_.help;
        if (id != MEMBERID_NIL) {
            const MemberInfo* m = info_.find(id);
            if (!m)
                return TYPE_E_ELEMENTNOTFOUND;
            n = m->name;
            help = m->help;
        }
        if (name)
            *name = BSTR(n);
        if (docString)
            *docString = BSTR(help);
        if (helpContext)
            *helpContext = 0;
        if (helpFile)
            *helpFile = BSTR();
        return S_OK;
    }

private:
    const InterfaceInfo& info_;
    LCID locale_;
};

} // namespace

// A new type information object over the table.
HRESULT createTypeInfo(const InterfaceInfo& info, LCID locale, ITypeInfo** out)
{
    if (!out)
        return E_POINTER;
    *out = makeObject<TableTypeInfo>(info, locale).detach();
    return S_OK;
}

} // namespace plat::com
