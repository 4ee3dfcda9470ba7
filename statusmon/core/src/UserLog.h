// The ports' log calls: the logger's user log (which the status monitor keeps silent).
#pragma once

#include "statusmon/Logger.h"

#define SMLOG(...) Logger::Instance()->WriteUserLog(__VA_ARGS__)
