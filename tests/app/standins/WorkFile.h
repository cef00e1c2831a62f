/* What the preloaded stand-ins share: telling a descriptor of the converter's work file (the new
 * document under its work name ".<name>.~partial") from every other. */
#pragma once

#include <stdio.h>
#include <string.h>
#include <unistd.h>

static inline int IsWorkFile(int fd) {
  static const char kTail[] = ".~partial";
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < (ssize_t)(sizeof kTail - 1)) return 0;
  path[n] = '\0';
  return strcmp(path + n - (sizeof kTail - 1), kTail) == 0;
}
