// Makes the device-task server and the callback classes of this user reachable through
// CoCreateInstance with CLSCTX_LOCAL_SERVER; a program that reaches them calls this once at start.
#pragma once

void RegisterTavProxies();
