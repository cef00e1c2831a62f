/* What the preloaded stand-ins share: telling a descriptor of the converter's work file (the new
 * document under its work name ".<name>.~partial") from every other. */
#pragma once

#include <stdio.h>
#include <string.h>
#include <unistd.h>

static const char kWorkTail[] = ".~partial";

/* Whether a name or path is a work file's. */
static inline int IsWorkName(const char* name) {
  const size_t length = strlen(name);
  return length >= sizeof kWorkTail - 1 && strcmp(name + length - (sizeof kWorkTail - 1), kWorkTail) == 0;
}

static inline int IsWorkFile(int fd) {
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < 0) return 0;
  path[n] = '\0';
  return IsWorkName(path);
}
