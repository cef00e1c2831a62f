/*
 * Registers the Qt window, then runs the converter with the command line.
 */
#include "app/CConvertQxwToQZ3App.h"
#include "window/QtInteractiveWindow.h"

int main(int argc, char** argv) {
  InstallQtInteractiveWindow();
  return RunConverter(argc, argv);
}
