// A fax job's options as the queue's PPD names them, read into the private part of its device
// mode: the numbers FaxNumber1 to FaxNumber15 (custom texts, "Custom.<number>" or the number), the
// flag FaxAskBeforeSend (the send dialog sends, default True) and FaxNotifyDelivery (default True).
// No option carries credentials.
#pragma once

#include "faxdriverui/FaxDevMode.h"

#include <cups/cups.h>

namespace faxdrv {

inline constexpr int kMaxFaxNumberOptions = 15;

// The private part of a job with these options (the default one where an option is missing).
void ReadJobOptions(int numOptions, cups_option_t* options, RORADOVURU& faxParam);
// The same from the options' text ("name=value name=value").
void ReadJobOptions(const char* optionsText, RORADOVURU& faxParam);

} // namespace faxdrv
