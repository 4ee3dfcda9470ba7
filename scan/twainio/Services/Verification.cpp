// Verification reports and system messages.
#include "Services/Verification.h"

#include <cstdio>
#include <cstring>

// strerror's description, without its made-up text for unknown numbers.
std::string SystemMessage(int code)
{
    if (const char* text = strerrordesc_np(code))
        return text;
    char unknown[64];
    std::snprintf(unknown, sizeof unknown, "UNKNOWN ERROR 0x%X!", static_cast<unsigned>(code));
    return unknown;
}

// "Expression  <e>  failed!", the context and the location, as one Log call.
void ReportFailure(AbstractLogger& logger, const char* expression, const std::string& context,
                   const char* function, const char* file, long line)
{
    char report[1024];
    std::snprintf(report, sizeof report, "Expression  %s  failed!\nContext: %s ", expression,
                  context.c_str());
    char location[1024];
    std::snprintf(location, sizeof location, "%s,\n%s(%ld)", function, file, line);
    logger.Log("%s\n%s", report, location);
}
