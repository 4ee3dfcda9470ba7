// The monitors of this session meet on the session bus: each owns
// "org.qvr.PrinterStatus.P<port in hex>" with the object /PrinterStatus (TrayProc, Activate, Close),
// and each hears the suite's "StartWexUninstall" (only from this uid, as the calls) and the login
// manager's PrepareForSleep on the system bus.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include <cstdint>
#include <string>

class StatusMonitorWindow;

class PrinterStatusBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.qvr.PrinterStatus")

public:
    static constexpr const char* kPrefix = "org.qvr.PrinterStatus.";
    static constexpr const char* kPath = "/PrinterStatus";
    static constexpr const char* kInterface = "org.qvr.PrinterStatus";

    // The name of a port's monitor.
    static QString NameOfPort(const std::wstring& port);
    // The first monitor's name on the bus ("the first window"); empty when none runs.
    static QString FirstMonitor(const QDBusConnection& bus);
    // How long a new start waits for the running monitor's answer: a little longer than the
    // monitor's question waits for its user.
    static constexpr int kTrayProcWaitMs = 60000;
    // Calls a monitor's TrayProc and waits for the reply at most the bound; 0 when it failed or
    // none came in time.
    static unsigned CallTrayProc(const QDBusConnection& bus, const QString& name, unsigned byUser,
                                 int timeoutMs = kTrayProcWaitMs);
    // Asks a monitor to come forward; false when it failed.
    static bool CallActivate(const QDBusConnection& bus, const QString& name);

    // Tests stand for another user: calls from this process then count as another uid's.
    static void SetOwnUidForTests(std::uint32_t uid);

    explicit PrinterStatusBus(StatusMonitorWindow* dialog);
    // Takes the port's name and the uninstall signal; false when the name is not had.
    bool Publish(const std::wstring& port);

public slots:
    Q_SCRIPTABLE uint TrayProc(uint byUser);
    Q_SCRIPTABLE void Activate();
    Q_SCRIPTABLE void Close();
    // The suite's uninstall signal.
    void StartWexUninstall();
    // The login manager's sleep signal: the job thread paused before a sleep, resumed after it.
    void PrepareForSleep(bool start);

private:
    // Whether the message being handled comes from this uid.
    bool FromOurUser();

    StatusMonitorWindow* m_dialog;
    QDBusConnection m_bus;
};
