#pragma once
// tavik-view --gui FILE: the GUI description viewer (ViewGui.cpp).
int RunViewGui(int argc, char** argv);
