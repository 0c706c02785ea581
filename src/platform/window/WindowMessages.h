#pragma once
// Installs the window system's message boxes as the handler of ShowMessage. The dialog is shown
// only when it can be answered: with TAVIK_NO_DIALOGS=1 in the environment (tests, batch runs) or
// without a display the message goes to the log and stderr and the call returns at once.
void InstallWindowMessages();

// True when a message box would be shown as a dialog now.
bool DialogsAllowed();
