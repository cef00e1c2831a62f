#pragma once
// The class library's general exceptions, thrown by value and caught by reference.

#include <exception>

class CException : public std::exception {
 public:
  const char* what() const noexcept override { return "exception"; }
};

// An object could not be made (a factory gave none).
class CMemoryException : public CException {
 public:
  const char* what() const noexcept override { return "out of memory"; }
};

// An operation the object does not support (reading with a class that cannot be read).
class CNotSupportedException : public CException {
 public:
  const char* what() const noexcept override { return "operation not supported"; }
};

// An invalid argument, such as an array sized with a negative count read from a file.
class CInvalidArgException : public CException {
 public:
  const char* what() const noexcept override { return "invalid argument"; }
};
