// The service manager, driven only over its bus (org.freedesktop.systemd1 on the system bus): start
// and stop a unit, enable and disable its unit file (the manager reloads afterwards), and the units
// that depend on one. Each call is bounded; failures come back as HRESULTs.
#pragma once

#include <QString>
#include <QStringList>

#include "plat/types.h"

namespace plat::bus::systemd {

// Starts or stops a unit ("replace" mode): S_OK once the manager took the job.
HRESULT startUnit(const QString& unit);
HRESULT stopUnit(const QString& unit);
// Enables or disables the unit's file for the units its install section names.
HRESULT enableUnit(const QString& unit);
HRESULT disableUnit(const QString& unit);
// The units that require or want the unit (RequiredBy and WantedBy of a loaded unit).
HRESULT unitDependents(const QString& unit, QStringList& dependents);
// The units that cannot run without the unit (RequiredBy and BoundBy of a loaded unit).
HRESULT unitRequirers(const QString& unit, QStringList& requirers);
// The unit's ActiveState ("active", "inactive", ...); empty when the manager does not know it.
QString activeState(const QString& unit);

} // namespace plat::bus::systemd
