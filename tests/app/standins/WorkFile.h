/* What the preloaded stand-ins share: telling a descriptor of the converter's work file (the new
 * document under its work name ".<name>.~partial"), or of another file known by the end of its
 * path, from every other. */
#pragma once

#include <stdio.h>
#include <string.h>
#include <unistd.h>

static inline int PathEndsWith(int fd, const char* tail) {
  const size_t length = strlen(tail);
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < (ssize_t)length) return 0;
  path[n] = '\0';
  return strcmp(path + n - length, tail) == 0;
}

static inline int IsWorkFile(int fd) { return PathEndsWith(fd, ".~partial"); }
