// A task object of the device-task server reached over the system bus.
#pragma once

#include <QDBusConnection>
#include <QString>

#include "common/TavTaskInfo.h"

// What a proxy tells of the object it stands for, so it can be handed on in another call.
struct ITavBusObject : IUnknown {
    static constexpr IID iid = plat::com::guid("{3F7B9C21-5D84-4E0A-B6C3-8A1D2E4F6071}");
    virtual QString BusPath() const = 0;

protected:
    ~ITavBusObject() = default;
};

class TavTaskInfoProxy : public plat::com::ComObject<ITavTaskInfo, ITavBusObject> {
public:
    TavTaskInfoProxy(const QDBusConnection& c, const QString& service, const QString& path)
        : c_(c), service_(service), path_(path)
    {
    }
    HRESULT GetMonitor(ULONG bufferSize, BYTE* buffer, ULONG* recordSize) override;
    HRESULT SetMonitor(ULONG recordSize, const BYTE* record) override;
    HRESULT GetData(ULONG bufferSize, BYTE* buffer, ULONG* dataSize) override;
    HRESULT Start() override;
    HRESULT Stop() override;
    HRESULT Save() override;
    QString BusPath() const override { return path_; }

private:
    HRESULT plain(const char* method);
    HRESULT copyOut(const char* method, ULONG bufferSize, BYTE* buffer, ULONG* size);

    QDBusConnection c_;
    QString service_;
    QString path_;
};
