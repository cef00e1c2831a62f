// The address sanitizer's options of this program (the environment's ASAN_OPTIONS come on top):
// the suppressions of what the toolkit's X11 libraries do that it takes for a fault.

extern "C" const char* __asan_default_options() { return "suppressions=" QX_ADDRESS_SUPPRESSIONS; }
