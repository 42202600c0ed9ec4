// An environment variable set for the length of a scope and then put back.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace ufm_test {

class tenv_var {
 public:
  tenv_var(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~tenv_var() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  tenv_var(const tenv_var&) = delete;
  tenv_var& operator=(const tenv_var&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace ufm_test
