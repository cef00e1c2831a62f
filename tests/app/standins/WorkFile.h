/* What the preloaded stand-ins share: telling a descriptor of the converter's work file (the new
 * document under its work name ".<name>.~partial"), or of another file known by the end of its
 * path, from every other. */
#pragma once

#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* Whether a name or path ends with the tail. */
static inline int NameEndsWith(const char* name, const char* tail) {
  const size_t length = strlen(name);
  const size_t tailLength = strlen(tail);
  return length >= tailLength && strcmp(name + length - tailLength, tail) == 0;
}

static inline int PathEndsWith(int fd, const char* tail) {
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < 0) return 0;
  path[n] = '\0';
  return NameEndsWith(path, tail);
}

static inline int IsWorkName(const char* name) { return NameEndsWith(name, ".~partial"); }

static inline int IsWorkFile(int fd) { return PathEndsWith(fd, ".~partial"); }
