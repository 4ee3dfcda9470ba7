// The pictures compiled into the controls library: the loading animation (":/GIF/472") and the
// application icon (":/ICON/354").
#pragma once

// Makes them readable; any number of calls.
void InitControlsResources();
