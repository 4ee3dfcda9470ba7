#include "TavBusCall.h"

#include <QDBusMessage>

#include "platbus/bus.h"

namespace tavbus {

// A bounded call and its checked reply.
HRESULT Call(const QDBusConnection& c, const QString& service, const QString& path, const char* interface,
             const char* method, const QVariantList& args, const char* replyTail, QVariantList* out)
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, QString::fromLatin1(interface),
                                                    QString::fromLatin1(method));
    m.setArguments(args);
    HRESULT hr = S_OK;
    QDBusMessage reply = plat::bus::call(c, m, hr);
    if (FAILED(hr))
        return hr;
    if (reply.signature() != QStringLiteral("i") + QString::fromLatin1(replyTail))
        return E_UNEXPECTED;
    QVariantList values = reply.arguments();
    hr = static_cast<HRESULT>(values.takeFirst().toInt());
    if (out)
        *out = std::move(values);
    return hr;
}

} // namespace tavbus
