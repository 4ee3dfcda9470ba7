// The registered messages of the script session, registered by name once per process.
#pragma once

#include "plat/types.h"

struct PixopMessages {
    UINT startDetecting, jobStart, jobCompleted, scanningFinished, engineComplete, procComplete, progress,
        progressName, procProgress, procProgressName, showProgress, rawFile;
    static const PixopMessages& get();
};
