// The component runtime: IUnknown with reference counting, ComPtr, a process-wide class table and
// CoCreateInstance, which finds a class in that table or in a shared library that the registry store
// names under HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 (loaded with dlopen, entry DllGetClassObject).
//
// An interface is a struct deriving from IUnknown (or another interface) with pure virtual methods
// and a `static constexpr IID iid`. An implementation lists its interfaces once:
//
//     class Logger : public plat::com::ComObject<ILogger> { ... };
//     auto logger = plat::com::makeObject<Logger>();
//
// An interface that derives from another one other than IUnknown or IDispatch names its base with a
// specialisation of plat::com::InterfaceBase, so QueryInterface answers the base too.
//
// A context with CLSCTX_LOCAL_SERVER reaches a class served by another process through the proxy
// registered for the interface asked for (registerLocalServerProxy).
#pragma once

#include "plat/guid.h"
#include "plat/types.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

struct IUnknown {
    static constexpr IID iid = plat::com::guid("{00000000-0000-0000-C000-000000000046}");
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    static constexpr IID iid = plat::com::guid("{00000001-0000-0000-C000-000000000046}");
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

using DISPID = LONG;
using LCID = DWORD;
struct DISPPARAMS;
struct EXCEPINFO;
struct ITypeInfo;
namespace plat::com {
struct Variant;
}

// Late-bound calls; the argument and result types are in plat/variant.h.
struct IDispatch : IUnknown {
    static constexpr IID iid = plat::com::guid("{00020400-0000-0000-C000-000000000046}");
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, const wchar_t** names, UINT count, LCID locale,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                           plat::com::Variant* result, EXCEPINFO* exception, UINT* argError) = 0;

protected:
    ~IDispatch() = default;
};

// Where a property bag reports the properties it could not read.
struct IErrorLog : IUnknown {
    static constexpr IID iid = plat::com::guid("{3127CA40-446E-11CE-8135-00AA004BB851}");
    virtual HRESULT AddError(const wchar_t* propertyName, EXCEPINFO* exception) = 0;

protected:
    ~IErrorLog() = default;
};

// Named values; the value types are in plat/variant.h.
struct IPropertyBag : IUnknown {
    static constexpr IID iid = plat::com::guid("{55272A00-42CB-11CE-8135-00AA004BB851}");
    virtual HRESULT Read(const wchar_t* propertyName, plat::com::Variant* value, IErrorLog* errorLog) = 0;
    virtual HRESULT Write(const wchar_t* propertyName, plat::com::Variant* value) = 0;

protected:
    ~IPropertyBag() = default;
};

inline constexpr IID IID_IUnknown = IUnknown::iid;
inline constexpr IID IID_IClassFactory = IClassFactory::iid;
inline constexpr IID IID_IDispatch = IDispatch::iid;
inline constexpr IID IID_IErrorLog = IErrorLog::iid;
inline constexpr IID IID_IPropertyBag = IPropertyBag::iid;

// Server contexts.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER;

// Thread initialisation flags.
constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);

namespace plat::com {

// A reference-counted interface pointer that releases what it holds.
template <class T> class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Holds p and adds a reference to it.
    ComPtr(T* p) noexcept : p_(p) { addRef(); }
    ComPtr(const ComPtr& o) noexcept : p_(o.p_) { addRef(); }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(const ComPtr<U>& o) noexcept : p_(o.get())
    {
        addRef();
    }
    ~ComPtr() { reset(); }

    ComPtr& operator=(const ComPtr& o) noexcept
    {
        ComPtr(o).swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& o) noexcept
    {
        ComPtr(std::move(o)).swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // Releases what is held and gives the slot for an out-parameter.
    T** put() noexcept
    {
        reset();
        return &p_;
    }
    void** putVoid() noexcept { return reinterpret_cast<void**>(put()); }
    // Releases what is held.
    void reset() noexcept
    {
        if (T* p = std::exchange(p_, nullptr))
            p->Release();
    }
    // Takes over a pointer whose reference the caller owned.
    void attach(T* p) noexcept
    {
        reset();
        p_ = p;
    }
    // Gives up the pointer and its reference to the caller.
    T* detach() noexcept { return std::exchange(p_, nullptr); }
    void swap(ComPtr& o) noexcept { std::swap(p_, o.p_); }

    // Asks the object for another interface; null when it has none.
    template <class U> ComPtr<U> as() const
    {
        ComPtr<U> out;
        if (p_)
            p_->QueryInterface(U::iid, out.putVoid());
        return out;
    }
    template <class U> HRESULT as(ComPtr<U>& out) const
    {
        if (!p_)
            return E_POINTER;
        return p_->QueryInterface(U::iid, out.putVoid());
    }
    // Hands a new reference to an out-parameter.
    HRESULT copyTo(T** out) const
    {
        if (!out)
            return E_POINTER;
        *out = p_;
        if (p_)
            p_->AddRef();
        return S_OK;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    void addRef()
    {
        if (p_)
            p_->AddRef();
    }
    T* p_ = nullptr;
};

// The interface an interface derives from; specialise it for chains such as IFoo2 : IFoo.
template <class I> struct InterfaceBase {
    using type = std::conditional_t<std::is_base_of_v<IDispatch, I> && !std::is_same_v<I, IDispatch>,
                                    IDispatch, IUnknown>;
};

namespace detail {

// Finds riid along the chain I, its base, ... below IUnknown.
template <class I> void* findInterface(I* p, REFIID riid)
{
    if (riid == I::iid)
        return p;
    using Base = typename InterfaceBase<I>::type;
    if constexpr (std::is_same_v<Base, IUnknown>)
        return nullptr;
    else
        return findInterface<Base>(static_cast<Base*>(p), riid);
}

} // namespace detail

// IUnknown for an object implementing the listed interfaces; the count is thread-safe and the object
// deletes itself on the last Release.
template <class First, class... Rest> class ComObject : public First, public Rest... {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        void* found = nullptr;
        if (riid == IUnknown::iid)
            found = static_cast<IUnknown*>(static_cast<First*>(this));
        else if (!(found = detail::findInterface<First>(this, riid)))
            (void)((found = detail::findInterface<Rest>(this, riid)) || ...);
        *object = found;
        if (!found)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override
    {
        ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

private:
    std::atomic<ULONG> refs_{0};
};

// A new object of class T holding the first reference.
template <class T, class... Args> ComPtr<T> makeObject(Args&&... args)
{
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}

// Creates a T and asks it for riid; no aggregation.
template <class T> HRESULT createObject(IUnknown* outer, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return makeObject<T>()->QueryInterface(riid, object);
}

using CreateFunction = std::function<HRESULT(IUnknown* outer, REFIID riid, void** object)>;

// A class factory over a create function.
class ClassFactory : public ComObject<IClassFactory> {
public:
    explicit ClassFactory(CreateFunction create) : create_(std::move(create)) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        return create_(outer, riid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    CreateFunction create_;
};

// Registers an in-process class under clsid; false when that CLSID is already registered.
bool registerClass(REFCLSID clsid, CreateFunction create);
// Removes an in-process class.
void unregisterClass(REFCLSID clsid);
// The class factory of an in-process class (what a library's DllGetClassObject can answer with);
// CLASS_E_CLASSNOTAVAILABLE when the class is not in the table.
HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** object);

// Registers class T under clsid while it lives. Note that the linker keeps such a static object of a
// static library only when something else in its source file is used.
template <class T> class ClassRegistrar {
public:
    explicit ClassRegistrar(REFCLSID clsid) : clsid_(clsid) { registerClass(clsid, &createObject<T>); }
    ~ClassRegistrar() { unregisterClass(clsid_); }
    ClassRegistrar(const ClassRegistrar&) = delete;
    ClassRegistrar& operator=(const ClassRegistrar&) = delete;

private:
    CLSID clsid_;
};

// Makes the proxy of interface riid onto the object of class clsid in its own process.
using LocalServerProxyFunction = std::function<HRESULT(REFCLSID clsid, REFIID riid, void** object)>;
// Registers the proxy maker of an interface for local servers; false when one is registered already.
bool registerLocalServerProxy(REFIID riid, LocalServerProxyFunction make);
// Removes the proxy maker of an interface.
void unregisterLocalServerProxy(REFIID riid);

// The class object of clsid from the in-process table or from the machine's registrations only
// (HKEY_LOCAL_MACHINE's classes; what the user registered is not looked at).
HRESULT getMachineClassObject(REFCLSID clsid, REFIID riid, void** object);

// Writes HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 (the user's classes when perUser, else the
// machine's) naming library and its threading model.
HRESULT registerInprocServer(REFCLSID clsid, const std::filesystem::path& library, bool perUser,
                             std::wstring_view threadingModel = L"Both");
// Removes the CLSID\{clsid} key written by registerInprocServer.
HRESULT unregisterInprocServer(REFCLSID clsid, bool perUser);

} // namespace plat::com

template <class T> using ComPtr = plat::com::ComPtr<T>;

// The entry a library of in-process classes exports with C linkage.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);

// Creates an object of class clsid and asks it for riid: REGDB_E_CLASSNOTREG when no server is known
// for the class in that context, CLASS_E_CLASSNOTAVAILABLE when its library does not serve it,
// E_NOINTERFACE when the object lacks the interface.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);
// The class factory (or another interface of the class object) of class clsid.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID riid, void** object);
template <class T> HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, ComPtr<T>& out)
{
    return CoCreateInstance(clsid, outer, context, T::iid, out.putVoid());
}

// The class id a ProgID names (HKEY_CLASSES_ROOT\<ProgID>\CLSID, the user's registration winning):
// CO_E_CLASSSTRING when the ProgID is not registered or names no valid class id.
HRESULT CLSIDFromProgID(const wchar_t* progId, CLSID* out);

// Per-thread initialisation, counted: S_OK the first time, S_FALSE again, RPC_E_CHANGED_MODE when the
// thread was initialised with the other threading model.
HRESULT CoInitializeEx(void* reserved, DWORD flags);
inline HRESULT CoInitialize(void* reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}
void CoUninitialize();

void* CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(void* block);
