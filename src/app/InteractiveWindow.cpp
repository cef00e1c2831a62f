#include "app/InteractiveWindow.h"

#include <cstdio>

namespace {

class CNoWindow : public IInteractiveWindow {
 public:
  bool Show() override {
    std::fputs("ConvertQxwToQZ3: the interactive window is not available in this build.\n", stderr);
    return false;
  }
  int Run() override { return 0; }
};

InteractiveWindowMaker g_maker = nullptr;

}  // namespace

void SetInteractiveWindowMaker(InteractiveWindowMaker maker) { g_maker = maker; }

std::unique_ptr<IInteractiveWindow> MakeInteractiveWindow(CConvertQxwToQZ3App& app) {
  if (g_maker != nullptr) return g_maker(app);
  return std::make_unique<CNoWindow>();
}
