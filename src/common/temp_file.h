// A private temporary file or directory, under the system's temporary
// directory ($TMPDIR, else /tmp), removed when the object goes: on every
// path out of its scope, a return, an error or an exception.  A directory
// goes with everything in it.
#pragma once

#include <string>

class ttemp_path {
 public:
  enum tkind { FILE, DIRECTORY };

  ttemp_path() = default;
  ~ttemp_path();
  ttemp_path(const ttemp_path&) = delete;
  ttemp_path& operator=(const ttemp_path&) = delete;

  // Creates a new file or directory named STEM-XXXXXX (a unique ending),
  // empty and readable by the user only.  False, with the reason in `why`
  // ("cannot create a temporary directory in /tmp: ..."), when it cannot be
  // created.  An earlier one of the object is removed first.
  bool make(tkind kind, const std::string& stem, std::string& why);

  // Its path; empty before a successful make.
  const std::string& path() const { return path_; }

 private:
  void remove();

  std::string path_;
};
