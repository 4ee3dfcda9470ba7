// IDispatch answered from an interface's member table (plat/com_typelib.h): names are matched
// without regard to letter case, Invoke checks the member, the argument count and each argument's
// type before the member runs, and no type information is carried (GetTypeInfo is refused).
// TypedDispatchImpl does the same and hands out a small ITypeInfo over the table
// (plat/com_typeinfo.h) as type information 0.
//
//     class Logger : public plat::com::ComObject<plat::com::DispatchImpl<ILogger>> {
//         const plat::com::InterfaceInfo& DispatchInfo() const override { return kILoggerInfo; }
//         HRESULT InvokeMember(const plat::com::MemberInfo& m, const plat::com::DispatchArgs& args,
//                              VARIANT* result) override;
//     };
#pragma once

#include "plat/com.h"
#include "plat/com_typeinfo.h"
#include "plat/com_typelib.h"
#include "plat/variant.h"

namespace plat::com {

// The positional arguments of a checked Invoke, in declaration order (0 is the first).
class DispatchArgs {
public:
    explicit DispatchArgs(const DISPPARAMS& params) : params_(params) {}
    const Variant& operator[](UINT position) const { return params_.rgvarg[params_.cArgs - 1 - position]; }
    UINT size() const { return params_.cArgs; }
    // The argument as text, a 32-bit number (the bits of an unsigned one) or a double (its type
    // was checked).
    const BSTR& text(UINT position) const { return (*this)[position].bstrVal; }
    LONG number(UINT position) const;
    double real(UINT position) const;

private:
    const DISPPARAMS& params_;
};

// GetIDsOfNames over a member table: names[0] a member, the others its parameters (their
// positions); DISP_E_UNKNOWNNAME with DISPID_UNKNOWN for each name not found.
HRESULT dispatchIdsOfNames(const InterfaceInfo& info, const wchar_t** names, UINT count, DISPID* ids);
// Checks an Invoke against the table: DISP_E_MEMBERNOTFOUND, DISP_E_PARAMNOTFOUND for named
// arguments, DISP_E_BADPARAMCOUNT, or DISP_E_TYPEMISMATCH with *argError the argument's index in
// rgvarg; S_OK with *member set.
HRESULT dispatchCheck(const InterfaceInfo& info, DISPID id, const DISPPARAMS* params, UINT* argError,
                      const MemberInfo** member);

// The IDispatch methods of interface I, answered from DispatchInfo().
template <class I> class DispatchImpl : public I {
public:
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, const wchar_t** names, UINT count, LCID, DISPID* ids) override
    {
        return dispatchIdsOfNames(DispatchInfo(), names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, Variant* result, EXCEPINFO*,
                   UINT* argError) override
    {
        const MemberInfo* member = nullptr;
        if (HRESULT hr = dispatchCheck(DispatchInfo(), id, params, argError, &member); FAILED(hr))
            return hr;
        static const DISPPARAMS none;
        return InvokeMember(*member, DispatchArgs(params ? *params : none), result);
    }

protected:
    ~DispatchImpl() = default;
    // The interface's member table.
    virtual const InterfaceInfo& DispatchInfo() const = 0;
    // Runs a member whose arguments were checked; an out parameter's value goes to result.
    virtual HRESULT InvokeMember(const MemberInfo& member, const DispatchArgs& args, Variant* result) = 0;
};

// QueryInterface follows I's own chain below the dispatch implementation.
template <class I> struct InterfaceBase<DispatchImpl<I>> {
    using type = I;
};

// The table-driven IDispatch of interface I with one type information, over the same table.
template <class I> class TypedDispatchImpl : public DispatchImpl<I> {
public:
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 1;
        return S_OK;
    }
    // Index 0 only; DISP_E_BADINDEX for any other.
    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override
    {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        if (index != 0)
            return DISP_E_BADINDEX;
        return createTypeInfo(this->DispatchInfo(), DispatchLocale(), info);
    }

protected:
    ~TypedDispatchImpl() = default;
    // The locale the type library declares.
    virtual LCID DispatchLocale() const { return 0; }
};

template <class I> struct InterfaceBase<TypedDispatchImpl<I>> {
    using type = I;
};

// Calls an object's method by its name with the arguments in declaration order; its value goes to
// result when one is given.
inline HRESULT invokeByName(IDispatch* object, const wchar_t* name, std::vector<Variant> args,
                            Variant* result = nullptr)
{
    if (!object || !name)
        return E_POINTER;
    DISPID id = DISPID_UNKNOWN;
    if (HRESULT hr = object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id); FAILED(hr))
        return hr;
    std::vector<Variant> reversed(args.rbegin(), args.rend());
    DISPPARAMS params;
    params.rgvarg = reversed.data();
    params.cArgs = static_cast<UINT>(reversed.size());
    Variant ignored;
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result ? result : &ignored,
                          nullptr, nullptr);
}

} // namespace plat::com
