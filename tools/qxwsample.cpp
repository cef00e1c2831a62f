// Writes a sample old document.
//   qxwsample OUT.qxw
// A file that cannot be written gives a one-line error on standard error and exit status 1.

#include <exception>
#include <iostream>

#include "lib/QxwSample.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: qxwsample OUT.qxw\n";
    return 2;
  }
  try {
    qxtools::WriteSampleDocument(argv[1]);
  } catch (const std::exception& error) {
    std::cerr << "qxwsample: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
