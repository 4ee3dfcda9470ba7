// What the alert system asks the device-task server of a task number it keeps in its own files.
#pragma once

#include "common/TavTaskManager.h"

// Whether the server no longer has the task for this user: it answers the number as unknown or as
// another user's.
bool TavTaskForgotten(ITavTaskManager* server, ULONG taskId);
