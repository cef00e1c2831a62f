#pragma once
// The interactive window: the main frame with its commands and the log view. It shows the window,
// runs the message loop until the user closes it and returns the quit code; when the window
// cannot be shown it says so on standard error and returns a non-zero code.

class CConvertQxwToQZ3App;

int RunInteractiveWindow(CConvertQxwToQZ3App& app);
