#include "bridge/BridgeMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

namespace {

// Whether the value is a call or answer id: a whole number a script can hold exactly.
bool isId(const QJsonValue& v)
{
    if (!v.isDouble())
        return false;
    double d = v.toDouble();
    return d >= 0 && d <= 9007199254740991.0 && std::floor(d) == d;
}

// Whether the value is a whole number in 32 bits.
bool isInt32(double d)
{
    return std::floor(d) == d && d >= std::numeric_limits<qint32>::min() &&
           d <= std::numeric_limits<qint32>::max();
}

// An automation value as a script value; types a page cannot hold become null.
QJsonValue toJson(const VARIANT& v)
{
    switch (v.vt) {
    case VT_BSTR:
        return QString::fromStdWString(v.bstrVal.str());
    case VT_I4:
    case VT_I2:
    case VT_I1:
    case VT_INT:
        return static_cast<double>(v.lVal);
    case VT_UI4:
    case VT_UI2:
    case VT_UI1:
    case VT_UINT:
        return static_cast<double>(v.ulVal);
    case VT_R8:
    case VT_R4:
        return v.dblVal;
    case VT_BOOL:
        return v.boolVal != VARIANT_FALSE;
    default:
        return QJsonValue::Null;
    }
}

} // namespace

// Parses a frame: an object with the fields of exactly one kind.
BridgeMessage BridgeMessage::Read(const QByteArray& frame)
{
    BridgeMessage m;
    if (frame.size() > kMaxFrame)
        return m;
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(frame, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return m;
    QJsonObject o = doc.object();
    if (o.contains(QLatin1String("method"))) {
        QJsonValue args = o.value(QLatin1String("args"));
        if (!isId(o.value(QLatin1String("id"))) || !o.value(QLatin1String("method")).isString() ||
            !(args.isArray() || args.isUndefined()) || args.toArray().size() > kMaxArgs)
            return m;
        m.id = static_cast<qint64>(o.value(QLatin1String("id")).toDouble());
        m.method = o.value(QLatin1String("method")).toString();
        // A name with a NUL would be cut to another method's name further on.
        if (m.method.isEmpty() || m.method.size() > 256 || m.method.contains(QChar(u'\0')))
            return m;
        for (const QJsonValue& a : args.toArray())
            m.args.push_back(ToVariant(a));
        m.kind = Kind::Call;
    } else if (o.contains(QLatin1String("ok"))) {
        if (!isId(o.value(QLatin1String("id"))) || !o.value(QLatin1String("ok")).isBool())
            return m;
        m.id = static_cast<qint64>(o.value(QLatin1String("id")).toDouble());
        m.ok = o.value(QLatin1String("ok")).toBool();
        m.missing = o.value(QLatin1String("missing")).toBool();
        m.value = o.value(QLatin1String("value"));
        m.kind = Kind::Reply;
    } else if (o.contains(QLatin1String("appcmd"))) {
        if (!o.value(QLatin1String("appcmd")).isString())
            return m;
        m.method = o.value(QLatin1String("appcmd")).toString();
        m.kind = Kind::AppCmd;
    } else if (o.contains(QLatin1String("width"))) {
        double w = o.value(QLatin1String("width")).toDouble(-1);
        double h = o.value(QLatin1String("height")).toDouble(-1);
        if (!isInt32(w) || !isInt32(h) || w < 0 || h < 0)
            return m;
        m.width = static_cast<int>(w);
        m.height = static_cast<int>(h);
        m.kind = Kind::Size;
    }
    return m;
}

// {id, hr, result}; hr as the unsigned 32-bit code.
QByteArray BridgeMessage::CallResult(qint64 id, HRESULT hr, const std::wstring& result)
{
    QJsonObject o{{"id", static_cast<double>(id)},
                  {"hr", static_cast<double>(static_cast<quint32>(hr))},
                  {"result", QString::fromStdWString(result)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// {id, call, args}; automation passes the arguments last first.
QByteArray BridgeMessage::ScriptCall(qint64 id, const std::wstring& method, const DISPPARAMS* params)
{
    QJsonArray args;
    if (params != nullptr && params->rgvarg != nullptr)
        for (UINT i = params->cArgs; i > 0; --i)
            args.append(toJson(params->rgvarg[i - 1]));
    QJsonObject o{{"id", static_cast<double>(id)}, {"call", QString::fromStdWString(method)}, {"args", args}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// {navigate: url}.
QByteArray BridgeMessage::Navigate(const QString& url)
{
    return QJsonDocument(QJsonObject{{"navigate", url}}).toJson(QJsonDocument::Compact);
}

// Texts stay texts, whole 32-bit numbers become VT_I4, other numbers VT_R8, booleans VT_BOOL.
VARIANT BridgeMessage::ToVariant(const QJsonValue& value)
{
    if (value.isString())
        return VARIANT(value.toString().toStdWString());
    if (value.isDouble()) {
        double d = value.toDouble();
        if (isInt32(d))
            return VARIANT(static_cast<LONG>(d));
        return VARIANT(d);
    }
    if (value.isBool())
        return VARIANT(value.toBool());
    VARIANT v;
    if (value.isNull())
        v.vt = VT_NULL;
    return v;
}
