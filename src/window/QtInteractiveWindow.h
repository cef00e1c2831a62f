#pragma once
// The interactive window on Qt Widgets, for the converter program to install.

#include <memory>

class CConvertQxwToQZ3App;
class IInteractiveWindow;

// A display is there: DISPLAY or WAYLAND_DISPLAY names one, or QT_QPA_PLATFORM chooses Qt's platform.
bool HasWindowPlatform();

// The window of an interactive run (the application must outlive it).
std::unique_ptr<IInteractiveWindow> MakeQtInteractiveWindow(CConvertQxwToQZ3App& app);

// Makes the interactive runs of this process use the Qt window.
void InstallQtInteractiveWindow();
