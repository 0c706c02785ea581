#pragma once
// The widget tree as text, one widget a line, indented by depth: type, name, text, rectangle
// (relative to the parent's client area, in pixels of the 1024 x 768 reference screen) and
// state, so description files and interaction can be checked without a display.
#include <string>

class Base_Widget;

std::string DumpGuiTree(const Base_Widget& root);
