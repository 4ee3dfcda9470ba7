// Test fixture: the shared configuration file made of the given sections, read by a fresh store.
#pragma once

#include "qvrtest/confighome.h"

using AlertConfigHome = qvrtest::ConfigHome;
using qvrtest::section;
