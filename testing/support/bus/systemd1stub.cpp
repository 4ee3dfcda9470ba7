#include "qvrtest/systemd1stub.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include "platbus/bus.h"
#include "qvrtest/privatebus.h"

namespace qvrtest {
namespace {

const QString kService = QStringLiteral("org.freedesktop.systemd1");
const QString kRoot = QStringLiteral("/org/freedesktop/systemd1");
const QString kUnitPrefix = QStringLiteral("/org/freedesktop/systemd1/unit/");

// A unit's object path, its name's bytes other than letters and digits escaped as the manager does.
QString unitPath(const std::string& name)
{
    QString path = kUnitPrefix;
    for (unsigned char c : name)
        path += std::isalnum(c) ? QString(QChar(c)) : QStringLiteral("_%1").arg(c, 2, 16, QLatin1Char('0'));
    return path;
}

class Systemd1Object : public QDBusVirtualObject {
public:
    explicit Systemd1Object(std::shared_ptr<Systemd1Stub::State> state) : state_(std::move(state)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override
    {
        const QVariantList args = m.arguments();
        std::lock_guard<std::mutex> l(state_->lock);
        const QString member = m.member();
        const std::string first = args.isEmpty() ? std::string()
                                  : args[0].canConvert<QStringList>() && args[0].typeId() != QMetaType::QString
                                      ? args[0].toStringList().join(QLatin1Char(' ')).toStdString()
                                      : args[0].toString().toStdString();
        if (m.path() == kRoot) {
            state_->calls.push_back(member.toStdString() + (first.empty() ? "" : " " + first));
            if (member == QLatin1String("Reload"))
                return c.send(m.createReply());
            auto it = state_->units.find(first);
            if (it == state_->units.end())
                return c.send(m.createErrorReply(QStringLiteral("org.freedesktop.systemd1.NoSuchUnit"),
                                                 QStringLiteral("Unit not found.")));
            if (member == QLatin1String("StartUnit") || member == QLatin1String("StopUnit")) {
                Systemd1Stub::Unit& unit = it->second;
                if (member == QLatin1String("StartUnit"))
                    unit.active = "active";
                else
                    unit.active = unit.ignoresStops ? "deactivating" : "inactive";
                return c.send(m.createReply(QVariant::fromValue(QDBusObjectPath(kRoot + QStringLiteral("/job/1")))));
            }
            if (member == QLatin1String("EnableUnitFiles") || member == QLatin1String("DisableUnitFiles")) {
                it->second.enabled = member == QLatin1String("EnableUnitFiles");
                return c.send(m.createReply(QVariant(true)));
            }
            if (member == QLatin1String("GetUnit"))
                return c.send(m.createReply(QVariant::fromValue(QDBusObjectPath(unitPath(first)))));
        } else if (member == QLatin1String("Get") && args.size() == 2) {
            for (const auto& [name, unit] : state_->units) {
                if (unitPath(name) != m.path())
                    continue;
                const QString property = args[1].toString();
                if (property == QLatin1String("ActiveState"))
                    return c.send(m.createReply(
                        QVariant::fromValue(QDBusVariant(QString::fromStdString(unit.active)))));
                const std::vector<std::string>* names = property == QLatin1String("WantedBy")     ? &unit.wantedBy
                                                        : property == QLatin1String("RequiredBy") ? &unit.requiredBy
                                                        : property == QLatin1String("BoundBy")    ? &unit.boundBy
                                                                                                  : nullptr;
                if (names != nullptr) {
                    QStringList list;
                    for (const std::string& w : *names)
                        list << QString::fromStdString(w);
                    return c.send(m.createReply(QVariant::fromValue(QDBusVariant(list))));
                }
            }
        }
        return c.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                         QStringLiteral("not served")));
    }

private:
    std::shared_ptr<Systemd1Stub::State> state_;
};

} // namespace

Systemd1Stub::Systemd1Stub() : state_(std::make_shared<State>())
{
    busApp();
    bus_ = std::make_unique<BusObjectThread>(BusObjectThread::Options{
        plat::bus::address(plat::bus::Bus::System).toStdString(), QStringLiteral("qvrtest-systemd1-"), kRoot, true,
        kService, [state = state_] { return std::make_unique<Systemd1Object>(state); }});
}

Systemd1Stub::~Systemd1Stub() = default;

void Systemd1Stub::addUnit(const std::string& name, std::vector<std::string> wantedBy)
{
    std::lock_guard<std::mutex> l(state_->lock);
    state_->units[name].wantedBy = std::move(wantedBy);
}

void Systemd1Stub::setRequiredBy(const std::string& name, std::vector<std::string> requiredBy,
                                 std::vector<std::string> boundBy)
{
    std::lock_guard<std::mutex> l(state_->lock);
    state_->units[name].requiredBy = std::move(requiredBy);
    state_->units[name].boundBy = std::move(boundBy);
}

void Systemd1Stub::setActiveState(const std::string& name, const std::string& state)
{
    std::lock_guard<std::mutex> l(state_->lock);
    state_->units[name].active = state;
}

void Systemd1Stub::ignoreStops(const std::string& name)
{
    std::lock_guard<std::mutex> l(state_->lock);
    state_->units[name].ignoresStops = true;
}

bool Systemd1Stub::enabled(const std::string& name) const
{
    std::lock_guard<std::mutex> l(state_->lock);
    auto it = state_->units.find(name);
    return it != state_->units.end() && it->second.enabled;
}

std::string Systemd1Stub::activeState(const std::string& name) const
{
    std::lock_guard<std::mutex> l(state_->lock);
    auto it = state_->units.find(name);
    return it == state_->units.end() ? std::string() : it->second.active;
}

std::vector<std::string> Systemd1Stub::calls() const
{
    std::lock_guard<std::mutex> l(state_->lock);
    return state_->calls;
}

} // namespace qvrtest
