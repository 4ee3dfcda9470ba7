// Small services of the UI manager that need no UI manager state: the input-method and
// screen-scale questions, the device-picture cache and the debugger trace.
#pragma once

#include <string>

// 1 when the window's input method is open in a non-native mode; windows here have no input
// context to ask, so the answer is 0.
int IsImeOpen(void* window);
// The screen's horizontal scale in percent: pixels per inch / 96 * 100, truncated; 100 without a
// screen.
int GetScreenScalePercent();
// The percent for a pixels-per-inch value.
int ScalePercentOf(double dotsPerInch);
// Deletes the cached pictures of USB devices: files of "IMG_DB" whose full path holds "USB".
void ClearImageCache();
