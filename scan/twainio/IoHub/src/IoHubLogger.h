// IoHub's logger "IOManager".
#pragma once

#include "Services/AbstractLogger.h"

AbstractLogger& IOManagerLogger();
