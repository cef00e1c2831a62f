#pragma once
// The class library's general exceptions, thrown by value and caught by reference. Each may carry
// a detail that says what was wrong; what() gives it, else the general text of its kind.

#include <exception>
#include <memory>
#include <string>
#include <utility>

class CException : public std::exception {
 public:
  CException() = default;
  explicit CException(std::string detail) : m_detail(std::make_shared<const std::string>(std::move(detail))) {}
  const char* what() const noexcept override {
    return m_detail && !m_detail->empty() ? m_detail->c_str() : GeneralText();
  }

 protected:
  // What the kind says when no detail was given.
  virtual const char* GeneralText() const noexcept { return "exception"; }

 private:
  // Shared, so that copying a thrown exception cannot fail.
  std::shared_ptr<const std::string> m_detail;
};

// An object could not be made (a factory gave none).
class CMemoryException : public CException {
 protected:
  const char* GeneralText() const noexcept override { return "out of memory"; }
};

// An operation the object does not support (reading with a class that cannot be read).
class CNotSupportedException : public CException {
 protected:
  const char* GeneralText() const noexcept override { return "operation not supported"; }
};

// An invalid argument, such as an array sized with a negative count read from a file.
class CInvalidArgException : public CException {
 public:
  using CException::CException;

 protected:
  const char* GeneralText() const noexcept override { return "invalid argument"; }
};
