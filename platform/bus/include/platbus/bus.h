// The message buses: this process's connection to the system bus and to the session bus (at the
// addresses the environment names, so a test's private buses are reached), bus names and object
// paths made from CLSIDs, and calls bounded in time whose failures come back as HRESULTs.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "plat/guid.h"
#include "plat/types.h"

namespace plat::bus {

enum class Bus { System, Session };

// DBUS_SYSTEM_BUS_ADDRESS, else the system's own socket; DBUS_SESSION_BUS_ADDRESS, else none.
QString address(Bus bus);
// This process's connection to the bus at its current address, made again when it was lost; not
// connected when there is no bus there.
QDBusConnection connection(Bus bus);

// The bus name of a class: "org.qvr.C" and the CLSID's 32 hexadecimal digits.
QString serviceName(REFCLSID clsid);
// The object path of a class: "/C" and the 32 digits.
QString classPath(REFCLSID clsid);
// The braced text of a CLSID, and back (none for anything else).
QString guidText(REFCLSID clsid);
std::optional<GUID> parseGuid(const QString& text);

// The bound of every call in milliseconds: 5000 unless the program set another.
int callTimeoutMs();
void setCallTimeoutMs(int ms);

// The HRESULT of a reply: S_OK for a method return, else the error's (a time-out or an unanswered
// call HRESULT_FROM_WIN32(ERROR_TIMEOUT), a name nothing can start REGDB_E_CLASSNOTREG, a refusal
// E_ACCESSDENIED, bad arguments E_INVALIDARG, a lost peer RPC_E_DISCONNECTED).
HRESULT replyResult(const QDBusMessage& reply);
// Sends the call and waits for its reply at most the bound; `hr` gets replyResult.
QDBusMessage call(const QDBusConnection& c, const QDBusMessage& message, HRESULT& hr);
// Starts the owner of a name from its activation file (nothing when it runs): S_OK, or the failure.
HRESULT startService(const QDBusConnection& c, const QString& name);
// Whether a name is owned or could be started.
bool available(const QDBusConnection& c, const QString& name);
// The unique name that owns a name; empty when none does.
QString nameOwner(const QDBusConnection& c, const QString& name);
// The uid a connection runs as, asked of the bus; none when the bus does not know the name.
std::optional<std::uint32_t> connectionUid(const QDBusConnection& c, const QString& name);
// Whether `sender` (a unique name) owns `name` and runs as `uid`.
bool senderIs(const QDBusConnection& c, const QString& sender, const QString& name, std::uint32_t uid);

// Ends the application's event loop once the connection is lost (its bus went away); `before` runs
// first, on the application's thread (to close what would keep a nested loop open).
void quitWhenDisconnected(const QDBusConnection& c, std::function<void()> before = {});
// Runs a bus service's event loop until its bus goes, or SIGTERM or SIGINT arrive; its exit code.
int runService(const QDBusConnection& c);

} // namespace plat::bus

// The RPC failure of a peer that went away.
constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108u);
