// Readers of what a notification item and its menu answer on the bus, as a host reads them.
#pragma once

#include <QDBusArgument>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <utility>
#include <vector>

namespace qvrtest {

// The number of whole, non-empty pixmaps in an a(iiay) list.
int wholePixmaps(const QDBusArgument& pixmaps);

// The StatusNotifierItem properties of an item ("service/path", as the watcher lists it), read on
// the session bus; empty when it does not answer.
QVariantMap itemProperties(const QString& item);

// The ToolTip structure's title and text (icon name and pixmaps skipped).
std::pair<QString, QString> toolTipOf(const QVariant& value);

// The ids and labels of a menu's top-level entries from a com.canonical.dbusmenu GetLayout reply.
std::vector<std::pair<int, QString>> menuEntriesOf(const QDBusMessage& reply);
// Their labels.
QStringList menuLabelsOf(const QDBusMessage& reply);

} // namespace qvrtest
