/*
 * Runs the application that AppMode selects and returns its exit code.
 */
#include "app/AppMode.h"

int main(int argc, char** argv) { return RunApplication(AppMode, argc, argv); }
