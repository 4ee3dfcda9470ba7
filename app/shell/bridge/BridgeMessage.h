// The bridge's wire format: JSON text frames between a page's script and the program.
// Page to program: {id, method, args} calls, {id, ok, value} answers, {appcmd} links, {size}.
// Program to page: {id, hr, result}, {id, call, args} and {navigate}.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <algorithm>
#include <vector>

#include "plat/variant.h"

class BridgeMessage {
public:
    enum class Kind { Invalid, Call, Reply, AppCmd, Size };

    // Reads one frame from a page; anything malformed or too large is Invalid. A call as pages send
    // it (plain texts, whole numbers, no white space) is read directly, the rest by ReadJson: both
    // give the same message.
    static BridgeMessage Read(const QByteArray& frame);
    // Reads one frame with the JSON library.
    static BridgeMessage ReadJson(const QByteArray& frame);

    // The answer to a page call.
    static QByteArray CallResult(qint64 id, HRESULT hr, const std::wstring& result);
    // A call of a page function, the arguments in script order.
    static QByteArray ScriptCall(qint64 id, const std::wstring& method, const DISPPARAMS* params);
    // An order to navigate the page.
    static QByteArray Navigate(const QString& url);
    // A script value as an automation value, keeping its type ("1" stays a text).
    static VARIANT ToVariant(const QJsonValue& value);

    static constexpr qsizetype kMaxFrame = 1 << 20;
    static constexpr qsizetype kMaxArgs = 32;

    Kind kind = Kind::Invalid;
    qint64 id = 0;
    QString method;            // Call: the method name; AppCmd: the text after "app:"
    std::vector<VARIANT> args; // Call: the arguments in script order
    bool ok = false;           // Reply: whether the function ran
    bool missing = false;      // Reply: the page has no such function
    QJsonValue value;          // Reply: what it returned
    int width = 0;             // Size
    int height = 0;

    // Whether two readings are the same message: each field, each argument's type and value.
    friend bool operator==(const BridgeMessage& a, const BridgeMessage& b)
    {
        auto sameArg = [](const VARIANT& x, const VARIANT& y) {
            return x.vt == y.vt && x.lVal == y.lVal && x.boolVal == y.boolVal &&
                   x.bstrVal.str() == y.bstrVal.str() &&
                   (x.dblVal == y.dblVal || (x.dblVal != x.dblVal && y.dblVal != y.dblVal));
        };
        return a.kind == b.kind && a.id == b.id && a.method == b.method && a.ok == b.ok &&
               a.missing == b.missing && a.value == b.value && a.width == b.width && a.height == b.height &&
               a.args.size() == b.args.size() &&
               std::equal(a.args.begin(), a.args.end(), b.args.begin(), sameArg);
    }
};
