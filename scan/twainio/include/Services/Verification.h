// Verification reports: a failed check logged as "Expression  <text>  failed!" with a context and
// the checking function, file and line. The operation goes on as its caller decides.
#pragma once

#include "Services/AbstractLogger.h"

#include <string>

// The system's message for an error number, or "UNKNOWN ERROR 0x<code>!".
std::string SystemMessage(int code);
// Logs the report to the logger.
void ReportFailure(AbstractLogger& logger, const char* expression, const std::string& context,
                   const char* function, const char* file, long line);

// Reports the expression text with a context when `holds` is false; gives `holds`.
#define TWAINIO_VERIFY(logger, holds, expression, context)                                                   \
    ((holds) ? true                                                                                          \
             : (ReportFailure((logger), (expression), (context), __PRETTY_FUNCTION__, __FILE__, __LINE__),   \
                false))
