// The login manager over the system bus (org.freedesktop.login1): an inhibitor lock, held as long as
// its descriptor stays open. The call is bounded.
#pragma once

#include <QString>

namespace plat::bus::login {

// Takes an inhibitor ("sleep", "sleep:idle", ...; mode "block" or "delay"): its descriptor (close-on-
// exec, the caller's to close), or -1 when the manager refused or there is none; `error` gets why.
int inhibit(const QString& what, const QString& who, const QString& why, const QString& mode,
            QString* error = nullptr);

// Keeps `fd` (an inhibitor's descriptor, -1 for none) as wanted: takes the inhibitor when wanted and
// not held, closes it when not wanted. Whether one is held afterwards.
bool hold(int& fd, bool wanted, const QString& what, const QString& who, const QString& why,
          const QString& mode, QString* error = nullptr);

} // namespace plat::bus::login
