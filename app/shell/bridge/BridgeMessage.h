// The bridge's wire format: JSON text frames between a page's script and the program.
// Page to program: {id, method, args} calls, {id, ok, value} answers, {appcmd} links, {size}.
// Program to page: {id, hr, result}, {id, call, args} and {navigate}.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <vector>

#include "plat/variant.h"

class BridgeMessage {
public:
    enum class Kind { Invalid, Call, Reply, AppCmd, Size };

    // Reads one frame from a page; anything malformed or too large is Invalid.
    static BridgeMessage Read(const QByteArray& frame);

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
};
