// The service manager's client over the system bus.
#include "platbus/systemd.h"

#include "platbus/bus.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace plat::bus::systemd {
namespace {

const QString kService = QStringLiteral("org.freedesktop.systemd1");
const QString kPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManager = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString kUnit = QStringLiteral("org.freedesktop.systemd1.Unit");

QDBusMessage managerCall(const QString& method, const QVariantList& args, HRESULT& hr)
{
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kManager, method);
    m.setArguments(args);
    return call(connection(Bus::System), m, hr);
}

HRESULT reload()
{
    HRESULT hr;
    managerCall(QStringLiteral("Reload"), {}, hr);
    return hr;
}

// The object path of a loaded unit.
HRESULT unitPath(const QString& unit, QString& path)
{
    HRESULT hr;
    const QDBusMessage reply = managerCall(QStringLiteral("GetUnit"), {unit}, hr);
    if (SUCCEEDED(hr)) {
        if (reply.arguments().size() != 1)
            return E_UNEXPECTED;
        path = reply.arguments()[0].value<QDBusObjectPath>().path();
    }
    return hr;
}

// One property of a loaded unit.
HRESULT unitProperty(const QString& unit, const QString& name, QVariant& value)
{
    QString path;
    HRESULT hr = unitPath(unit, path);
    if (FAILED(hr))
        return hr;
    QDBusMessage m = QDBusMessage::createMethodCall(kService, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
    m << kUnit << name;
    const QDBusMessage reply = call(connection(Bus::System), m, hr);
    if (SUCCEEDED(hr)) {
        if (reply.arguments().size() != 1)
            return E_UNEXPECTED;
        value = reply.arguments()[0].value<QDBusVariant>().variant();
    }
    return hr;
}

// The lists of unit names in the given properties of a loaded unit, one after the other.
HRESULT unitLists(const QString& unit, std::initializer_list<QString> names, QStringList& units)
{
    units.clear();
    for (const QString& name : names) {
        QVariant value;
        const HRESULT hr = unitProperty(unit, name, value);
        if (FAILED(hr))
            return hr;
        QStringList list;
        if (value.canConvert<QDBusArgument>())
            value.value<QDBusArgument>() >> list;
        else
            list = value.toStringList();
        units += list;
    }
    return S_OK;
}

} // namespace

HRESULT startUnit(const QString& unit)
{
    HRESULT hr;
    managerCall(QStringLiteral("StartUnit"), {unit, QStringLiteral("replace")}, hr);
    return hr;
}

HRESULT stopUnit(const QString& unit)
{
    HRESULT hr;
    managerCall(QStringLiteral("StopUnit"), {unit, QStringLiteral("replace")}, hr);
    return hr;
}

HRESULT enableUnit(const QString& unit)
{
    HRESULT hr;
    managerCall(QStringLiteral("EnableUnitFiles"), {QStringList{unit}, false, true}, hr);
    return SUCCEEDED(hr) ? reload() : hr;
}

HRESULT disableUnit(const QString& unit)
{
    HRESULT hr;
    managerCall(QStringLiteral("DisableUnitFiles"), {QStringList{unit}, false}, hr);
    return SUCCEEDED(hr) ? reload() : hr;
}

HRESULT unitDependents(const QString& unit, QStringList& dependents)
{
    return unitLists(unit, {QStringLiteral("RequiredBy"), QStringLiteral("WantedBy")}, dependents);
}

HRESULT unitRequirers(const QString& unit, QStringList& requirers)
{
    return unitLists(unit, {QStringLiteral("RequiredBy"), QStringLiteral("BoundBy")}, requirers);
}

QString activeState(const QString& unit)
{
    QVariant value;
    return SUCCEEDED(unitProperty(unit, QStringLiteral("ActiveState"), value)) ? value.toString() : QString();
}

} // namespace plat::bus::systemd
