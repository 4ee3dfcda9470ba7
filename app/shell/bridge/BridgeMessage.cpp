#include "bridge/BridgeMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "plat/text.h"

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

// Whether every value of the text is a Unicode character (no surrogate, nothing above U+10FFFF).
bool allCharacters(const std::wstring& text)
{
    for (wchar_t w : text) {
        const auto c = static_cast<std::uint32_t>(w);
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return false;
    }
    return true;
}

// Appends a text of Unicode characters as a JSON string, escaped as QJsonDocument writes it: quote,
// backslash and the control characters escaped, everything else as UTF-8.
void appendJsonString(QByteArray& out, const std::wstring& text)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t plain = 0; // start of the run not yet written
    auto flush = [&](std::size_t end) {
        if (end > plain) {
            const std::string utf8 = plat::toUtf8(std::wstring_view(text).substr(plain, end - plain));
            out.append(utf8.data(), static_cast<qsizetype>(utf8.size()));
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<std::uint32_t>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        flush(i);
        plain = i + 1;
        out += '\\';
        switch (c) {
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case '\b':
            out += 'b';
            break;
        case '\f':
            out += 'f';
            break;
        case '\n':
            out += 'n';
            break;
        case '\r':
            out += 'r';
            break;
        case '\t':
            out += 't';
            break;
        default:
            out += "u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            break;
        }
    }
    flush(text.size());
    out += '"';
}

// Reads a call frame of the plain form: an object of "id" (a whole number without sign, exponent or
// leading zero), "method" (a text) and "args" (an array of texts, whole numbers of up to nine digits,
// true, false and null), each once, in any order, with no white space, texts of printable ASCII
// without escapes. False for any other frame, which the JSON library then reads.
class PlainCallReader {
public:
    explicit PlainCallReader(const QByteArray& frame) : p_(frame.constData()), end_(p_ + frame.size()) {}

    bool read(BridgeMessage& m)
    {
        if (!take('{'))
            return false;
        bool haveId = false, haveMethod = false, haveArgs = false;
        do {
            const char* key = nullptr;
            std::size_t length = 0;
            if (!text(key, length) || !take(':'))
                return false;
            const std::string_view name(key, length);
            if (name == "id" && !haveId) {
                if (!digits(id_, 15))
                    return false;
                haveId = true;
            } else if (name == "method" && !haveMethod) {
                if (!text(method_, methodLength_))
                    return false;
                haveMethod = true;
            } else if (name == "args" && !haveArgs) {
                if (!array())
                    return false;
                haveArgs = true;
            } else {
                return false;
            }
        } while (take(','));
        if (!take('}') || p_ != end_ || !haveId || !haveMethod)
            return false;
        m.id = id_;
        m.method = QString::fromLatin1(method_, static_cast<qsizetype>(methodLength_));
        if (m.method.isEmpty() || m.method.size() > 256)
            return true; // Invalid, as the library's reading leaves it
        m.args = std::move(args_);
        m.kind = BridgeMessage::Kind::Call;
        return true;
    }

private:
    bool take(char c)
    {
        if (p_ == end_ || *p_ != c)
            return false;
        ++p_;
        return true;
    }
    // A quoted text of printable ASCII other than the quote and the backslash.
    bool text(const char*& start, std::size_t& length)
    {
        if (!take('"'))
            return false;
        start = p_;
        while (p_ != end_ && *p_ != '"') {
            const auto c = static_cast<unsigned char>(*p_);
            if (c < 0x20 || c > 0x7E || c == '\\')
                return false;
            ++p_;
        }
        length = static_cast<std::size_t>(p_ - start);
        return take('"');
    }
    // At most `most` digits without a leading zero (or one zero), ended by what ends a value.
    bool digits(qint64& value, int most)
    {
        const char* start = p_;
        value = 0;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9' && p_ - start < most) {
            value = value * 10 + (*p_ - '0');
            ++p_;
        }
        const auto n = p_ - start;
        if (n == 0 || (n > 1 && *start == '0'))
            return false;
        return p_ != end_ && (*p_ == ',' || *p_ == '}' || *p_ == ']');
    }
    bool word(std::string_view w)
    {
        if (static_cast<std::size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w)
            return false;
        p_ += w.size();
        return true;
    }
    // One argument, as ToVariant makes it.
    bool value()
    {
        if (p_ == end_)
            return false;
        if (*p_ == '"') {
            const char* start = nullptr;
            std::size_t length = 0;
            if (!text(start, length))
                return false;
            args_.push_back(VARIANT(std::wstring(start, start + length)));
            return true;
        }
        if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) {
            const bool negative = take('-');
            qint64 v = 0;
            if (!digits(v, 9) || (negative && v == 0))
                return false;
            args_.push_back(VARIANT(static_cast<LONG>(negative ? -v : v)));
            return true;
        }
        if (word("true")) {
            args_.push_back(VARIANT(true));
            return true;
        }
        if (word("false")) {
            args_.push_back(VARIANT(false));
            return true;
        }
        if (word("null")) {
            VARIANT v;
            v.vt = VT_NULL;
            args_.push_back(std::move(v));
            return true;
        }
        return false;
    }
    // The arguments; more than the most a call takes is left to the library's reading.
    bool array()
    {
        if (!take('['))
            return false;
        if (take(']'))
            return true;
        do {
            if (args_.size() >= static_cast<std::size_t>(BridgeMessage::kMaxArgs) || !value())
                return false;
        } while (take(','));
        return take(']');
    }

    const char* p_;
    const char* end_;
    qint64 id_ = 0;
    const char* method_ = nullptr;
    std::size_t methodLength_ = 0;
    std::vector<VARIANT> args_;
};

} // namespace

// Parses a frame: a page call of the plain form directly, anything else with the JSON library.
BridgeMessage BridgeMessage::Read(const QByteArray& frame)
{
    BridgeMessage m;
    if (frame.size() > kMaxFrame)
        return m;
    if (PlainCallReader(frame).read(m))
        return m;
    return ReadJson(frame);
}

// Parses a frame with the JSON library: an object with the fields of exactly one kind.
BridgeMessage BridgeMessage::ReadJson(const QByteArray& frame)
{

    BridgeMessage m;
    if (frame.size() > kMaxFrame)
        return m;
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(frame, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return m;
    const QJsonObject o = doc.object();
    if (const auto method = o.constFind(QLatin1String("method")); method != o.constEnd()) {
        const QJsonValue id = o.value(QLatin1String("id"));
        const QJsonValue args = o.value(QLatin1String("args"));
        if (!isId(id) || !method->isString() || !(args.isArray() || args.isUndefined()))
            return m;
        const QJsonArray list = args.toArray();
        if (list.size() > kMaxArgs)
            return m;
        m.id = static_cast<qint64>(id.toDouble());
        m.method = method->toString();
        // A name with a NUL would be cut to another method's name further on.
        if (m.method.isEmpty() || m.method.size() > 256 || m.method.contains(QChar(u'\0')))
            return m;
        m.args.reserve(static_cast<std::size_t>(list.size()));
        for (const QJsonValue& a : list)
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

// {id, hr, result}; hr as the unsigned 32-bit code, the keys in the order QJsonDocument writes them.
QByteArray BridgeMessage::CallResult(qint64 id, HRESULT hr, const std::wstring& result)
{
    if (!allCharacters(result)) {
        // What Qt makes of values that are no character stays as it was.
        QJsonObject o{{"id", static_cast<double>(id)},
                      {"hr", static_cast<double>(static_cast<quint32>(hr))},
                      {"result", QString::fromStdWString(result)}};
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }
    QByteArray out;
    out.reserve(static_cast<qsizetype>(40 + result.size()));
    out += "{\"hr\":";
    out += QByteArray::number(static_cast<quint32>(hr));
    out += ",\"id\":";
    out += QByteArray::number(id);
    out += ",\"result\":";
    appendJsonString(out, result);
    out += '}';
    return out;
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
