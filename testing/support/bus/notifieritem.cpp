#include "qvrtest/notifieritem.h"

#include "platbus/bus.h"

#include <QDBusMetaType>
#include <QDBusVariant>

namespace qvrtest {

// Counts the pixmaps whose data fills their size.
int wholePixmaps(const QDBusArgument& pixmaps)
{
    int count = 0;
    pixmaps.beginArray();
    while (!pixmaps.atEnd()) {
        int w = 0, h = 0;
        QByteArray data;
        pixmaps.beginStructure();
        pixmaps >> w >> h >> data;
        pixmaps.endStructure();
        count += w > 0 && h > 0 && data.size() == w * h * 4 ? 1 : 0;
    }
    pixmaps.endArray();
    return count;
}

QVariantMap itemProperties(const QString& item)
{
    const qsizetype slash = item.indexOf(QLatin1Char('/'));
    if (slash <= 0)
        return {};
    QDBusMessage m = QDBusMessage::createMethodCall(item.left(slash), item.mid(slash),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("GetAll"));
    m.setArguments({QStringLiteral("org.kde.StatusNotifierItem")});
    HRESULT hr = S_OK;
    const QDBusMessage reply = plat::bus::call(plat::bus::connection(plat::bus::Bus::Session), m, hr);
    return qdbus_cast<QVariantMap>(reply.arguments().value(0));
}

// Reads the (sa(iiay)ss) tooltip.
std::pair<QString, QString> toolTipOf(const QVariant& value)
{
    const QDBusArgument tip = value.value<QDBusArgument>();
    QString iconName, title, text;
    tip.beginStructure();
    tip >> iconName;
    wholePixmaps(tip);
    tip >> title >> text;
    tip.endStructure();
    return {title, text};
}

// Reads the (ia{sv}av) layout's children.
std::vector<std::pair<int, QString>> menuEntriesOf(const QDBusMessage& reply)
{
    if (reply.arguments().size() != 2)
        return {};
    const QDBusArgument layout = reply.arguments()[1].value<QDBusArgument>();
    int id = 0;
    QVariantMap root;
    std::vector<std::pair<int, QString>> entries;
    layout.beginStructure();
    layout >> id >> root;
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        const QDBusArgument entry = child.variant().value<QDBusArgument>();
        QVariantMap properties;
        entry.beginStructure();
        entry >> id >> properties;
        entry.endStructure();
        entries.emplace_back(id, properties.value(QStringLiteral("label")).toString());
    }
    layout.endArray();
    layout.endStructure();
    return entries;
}

// The entries' labels.
QStringList menuLabelsOf(const QDBusMessage& reply)
{
    if (reply.arguments().size() != 2)
        return {QStringLiteral("no layout: ") + reply.errorMessage()};
    QStringList labels;
    for (const auto& [id, label] : menuEntriesOf(reply))
        labels << label;
    return labels;
}

} // namespace qvrtest
