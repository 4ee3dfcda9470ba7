// Runs the events waiting on the Qt GUI thread when called there: a wait on that thread keeps the
// user interface and the calls queued to it going.
#pragma once

namespace GuiPump {

// Processes pending events on the GUI thread; nothing on any other thread or without an application.
void RunPending();

} // namespace GuiPump
