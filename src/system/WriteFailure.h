#pragma once
// The one failure that ends a conversion from below: something could not be written because of
// the environment (the disk, the file system, memory, a lock held past its wait, the temporary
// folder), not because of what was to be written. It passes every handler of the readers and
// writers on its way up to the driver.

#include <stdexcept>
#include <string>

namespace platform {

class WriteFailure : public std::runtime_error {
 public:
  // what: the thing that could not be written ("the new document"); reason: why.
  WriteFailure(std::u16string what, std::u16string reason);

  const std::u16string& What() const { return m_what; }
  const std::u16string& Reason() const { return m_reason; }

 private:
  std::u16string m_what;
  std::u16string m_reason;
};

// The system's text for an errno.
std::u16string ErrorText(int error);

}  // namespace platform
