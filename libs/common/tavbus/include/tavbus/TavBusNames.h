// Where the device-task server and its callbacks meet on the buses:
// - the server (system bus, the name made from CLSID_TavServer): ITavTaskManager and
//   ITavTrayBalloon at /TavServer, each task's ITavTaskInfo at /TavServer/Task/<id>, and the faces'
//   registry;
// - the server's per-user face (session bus, the server's name and ".Face", at /TavServer): it
//   takes its user's task events from the server and calls the callback classes, and relays the
//   calls other programs of the user make to a callback class;
// - a callback class (session bus, the name made from its CLSID, at the path made from it):
//   ITavTaskNotifyCallback, taken only from the face.
// ULONG travels as "u", LONG and HRESULT as "i", records as "ay", task numbers as "au", a CLSID as
// its braced text, a task object as its path ("/" for none).
#pragma once

#include <QString>

#include <optional>

#include "plat/types.h"

namespace tavbus {

inline constexpr const char* kServerPath = "/TavServer";
inline constexpr const char* kTaskPathPrefix = "/TavServer/Task/";
inline constexpr const char* kManagerInterface = "org.qvr.ITavTaskManager";
inline constexpr const char* kTaskInterface = "org.qvr.ITavTaskInfo";
inline constexpr const char* kFaceRegistryInterface = "org.qvr.TavFaceRegistry";
inline constexpr const char* kTestInterface = "org.qvr.TavServerTest";
inline constexpr const char* kBalloonInterface = "org.qvr.ITavTrayBalloon";
inline constexpr const char* kFacePath = "/TavServer";
inline constexpr const char* kFaceInterface = "org.qvr.TavFace";
inline constexpr const char* kNotifyInterface = "org.qvr.ITavTaskNotifyCallback";

// The server's name on the system bus.
QString ServerName();
// The face's name on the session bus.
QString FaceName();
// A task object's path, and the task of a path (none for any other path).
QString TaskPath(ULONG taskId);
std::optional<ULONG> TaskOfPath(const QString& path);

} // namespace tavbus
