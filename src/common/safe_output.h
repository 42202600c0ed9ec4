// Output files that replace an existing file only once they are complete.
//
// A regular file of the user's own with no other name (or a name not yet
// taken) is written as a new file in the same folder, which commit()
// renames over the old one in one step; a failed or abandoned write removes
// the new file and leaves the old one as it was.  Anything else (a device
// such as /dev/null or /dev/full, a pipe, a symbolic link, a file with hard
// links, another user's file, a file without write access, a folder that
// does not let a new file in) is written in place, as a plain open would.  When SIGINT, SIGTERM or SIGHUP (left to
// their default action) end the process during the write, the new file is
// removed first; a process killed outright leaves it behind, hidden
// (".NAME.XXXXXX"), and the old file whole.
#pragma once

#include <string>
#include <string_view>

class tsafe_output {
 public:
  tsafe_output() = default;
  tsafe_output(const tsafe_output&) = delete;
  tsafe_output& operator=(const tsafe_output&) = delete;
  // Removes the new file unless it was committed.
  ~tsafe_output();

  // Opens the file to write for `fname`; false when none can be created.
  // The new file gets the old file's access bits, or those a new file
  // would get.
  bool open(const std::string& fname);
  // As open(), for a caller that writes path() by name (a stream, another
  // program): the file is made, and no descriptor is kept.
  bool open_by_name(const std::string& fname);
  // The open descriptor.
  int fd() const { return fd_; }
  // The file being written: the new file, or `fname` itself in place.
  const std::string& path() const { return path_; }
  // Closes the descriptor when still open; false when the close failed
  // (a late write error), and then the new file is removed.
  bool close();
  // Closes the descriptor when still open and puts the new file in place.
  // False when the close or the rename failed (the new file is removed).
  bool commit();
  // Closes and removes the new file; a file written in place stays.
  void abandon();

 private:
  std::string target_;
  std::string path_;
  int fd_ = -1;
  int slot_ = -1;         // where a signal handler finds path_ to remove it
  bool renamed_ = false;  // path_ is a new file to be renamed to target_
};

// Copies the file `from` to `to` through a tsafe_output, followed by the
// text `extra`; false when `from` cannot be read or `to` cannot be written
// (an old `to` then stays).
bool copy_file_safely(const std::string& from, const std::string& to, const std::string& extra = "");

// Writes `text` to `path` through a tsafe_output; false, with the system's
// reason noted (common/errors.h), when it cannot be written (an old file
// then stays).
bool write_file_safely(const std::string& path, std::string_view text);
