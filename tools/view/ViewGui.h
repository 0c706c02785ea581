#pragma once
// tavik-view --gui FILE: the GUI description viewer (ViewGui.cpp).
#include "ViewTool.h"

int RunViewGui(const TViewOptions& options);
