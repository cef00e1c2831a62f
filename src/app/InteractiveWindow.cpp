#include "app/InteractiveWindow.h"

#include <cstdio>

// This build carries no window toolkit.
int RunInteractiveWindow(CConvertQxwToQZ3App&) {
  std::fputs("ConvertQxwToQZ3: the interactive window is not available in this build.\n", stderr);
  return 2;
}
