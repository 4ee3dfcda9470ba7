// IoNet's loggers: "IONW" for the port's open and close reports, "SocketOperations" for the sockets.
#pragma once

#include "Services/AbstractLogger.h"

AbstractLogger& IONWLogger();
AbstractLogger& SocketOperationsLogger();
