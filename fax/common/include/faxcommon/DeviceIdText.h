// An IEEE 1284 device id text ("MFG:X;MDL:Y;...") as the fax dialogs read it.
#pragma once

#include <map>
#include <string>

// The items by key: a text of at least 3 characters between the same two quotes loses them; items
// split at each ";" and trimmed of blanks (empty ones dropped), each at its first ":" into key and
// value, both trimmed; items with an empty key are dropped; keys are exact.
std::map<std::string, std::string> SplitDeviceId(const std::string& text);
// The model of the text: its "MODEL", else its "MDL", else empty.
std::string DeviceIdModel(const std::string& text);
