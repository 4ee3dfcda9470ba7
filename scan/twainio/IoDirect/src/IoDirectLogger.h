// IoDirect's logger "IODM".
#pragma once

#include "Services/AbstractLogger.h"

AbstractLogger& IODMLogger();
