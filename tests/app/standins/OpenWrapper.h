/* What the preloaded stand-ins that watch or refuse openings share: a wrapper of open() and
 * open64() that hands the opening, with its mode and the real function, to the stand-in's own
 * hook: OPEN_WRAPPER(open, Opening) with int Opening(const char*, int, mode_t, Open); and one of
 * openat() and openat64(), whose hook takes the folder first. */
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/types.h>

typedef int (*Open)(const char*, int, ...);

/* The mode is passed only where the opening may create a file. */
static inline mode_t OpenMode(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t)va_arg(arguments, int) : 0;
}

#define OPEN_WRAPPER(name, hook)                         \
  int name(const char* path, int flags, ...) {           \
    static Open real = 0;                                \
    if (real == 0) real = (Open)dlsym(RTLD_NEXT, #name); \
    va_list arguments;                                   \
    va_start(arguments, flags);                          \
    const mode_t mode = OpenMode(flags, arguments);      \
    va_end(arguments);                                   \
    return hook(path, flags, mode, real);                \
  }

typedef int (*OpenAt)(int, const char*, int, ...);

#define OPENAT_WRAPPER(name, hook)                         \
  int name(int folder, const char* path, int flags, ...) { \
    static OpenAt real = 0;                                \
    if (real == 0) real = (OpenAt)dlsym(RTLD_NEXT, #name); \
    va_list arguments;                                     \
    va_start(arguments, flags);                            \
    const mode_t mode = OpenMode(flags, arguments);        \
    va_end(arguments);                                     \
    return hook(folder, path, flags, mode, real);          \
  }
