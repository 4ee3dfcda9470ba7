// Texts the probes take from a device's answers.
#pragma once

#include <string>

// The model between "MDL:" and the next ";" of an IEEE 1284 identifier; false (model unchanged)
// when there is no such pair.
bool ModelFromDeviceId(const std::wstring& deviceId, std::wstring& model);
// Removes the first " Series" from a model name.
void CutSeriesSuffix(std::wstring& model);
// The status code of a status byte: bit 2 gives 4, else bit 1 gives 3, else bit 0 gives 2; 0 when
// none of the three is set.
int StatusCodeFromByte(unsigned char first);
