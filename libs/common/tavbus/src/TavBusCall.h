// One call of the device-task protocol: the reply's first value is the callee's HRESULT, the
// values after it must have the expected types.
#pragma once

#include <QDBusConnection>
#include <QVariantList>

#include "plat/types.h"

namespace tavbus {

// Calls `method` and checks the reply's signature ("i" and `replyTail`): the bus's failure, a
// reply of the wrong form (E_UNEXPECTED) or the callee's HRESULT; `out` gets the values after it.
HRESULT Call(const QDBusConnection& c, const QString& service, const QString& path, const char* interface,
             const char* method, const QVariantList& args, const char* replyTail,
             QVariantList* out = nullptr);

} // namespace tavbus
