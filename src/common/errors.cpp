/*
 * Turns result codes into messages and keeps the details a bare code cannot carry. Code that meets
 * a failure notes the errno, path or format place in process-wide records; error_text() later
 * joins them to the code's text. One mutex guards all the records, and the accessors copy out
 * under it, so a caller never holds a reference into them. A record stays until it is overwritten
 * or cleared, so a stale one would be attached to a later failure.
 */
#include "common/errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>

std::string GetErrStr(terr err) {
  // Indexed by the code itself, so the order must follow the enum: ERR_OK is entry 0 and
  // ERR_INCOMPLETE entry 14. A code of 15 falls outside and gets the unknown text.
  static constexpr std::array<const char*, 15> texts = {
      "OK",
      "ERROR: Invalid command line parameter(s)",
      "ERROR: Unable to open file(s)",
      "ERROR: Unable to create file",
      "ERROR: Unable to write to file",
      "ERROR: Invalid file format",
      "ERROR: Files content inconsistent",
      "ERROR: There is no circuit in file",
      "ERROR: There are no input gates in file",
      "ERROR: There are no output gates in file",
      "ERROR: There are no connections in file",
      "ERROR: There are no registers in file",
      "ERROR: Invalid element IDX in file (IDX must be greater than 0)",
      "ERROR: Invalid gate IDX in file (IDX must be greater than 0)",
      "ERROR: Unable read all sets, the model is incomplete",
  };
  if (err < 0 || err >= static_cast<terr>(texts.size())) return "ERROR: Unknown error encountered";
  return texts[err];
}

namespace {

std::mutex system_error_lock;
int system_error = 0;
std::string system_error_path;
std::string format_error_place;

}  // namespace

void note_system_error(int errnum, const std::string& path) {
  std::lock_guard lock(system_error_lock);
  system_error = errnum;
  system_error_path = path;
}

void clear_system_error() {
  // Each call takes the mutex itself; it is not recursive, so holding it here would deadlock.
  note_system_error(0);
  note_format_place("");
}

void note_format_place(const std::string& place) {
  std::lock_guard lock(system_error_lock);
  format_error_place = place;
}

std::string format_place() {
  std::lock_guard lock(system_error_lock);
  return format_error_place;
}

int last_system_error() {
  std::lock_guard lock(system_error_lock);
  return system_error;
}

std::string system_reason_with_path() {
  // Number and path are read under one lock, so they belong to the same noted failure.
  std::lock_guard lock(system_error_lock);
  if (system_error == 0) return "";
  return ": " + (system_error_path.empty() ? "" : system_error_path + ": ") + std::strerror(system_error);
}

std::string format_place_line(const std::string& what) {
  const std::string place = format_place();
  return place.empty() ? place : "ERROR: " + what + ", " + place;
}

std::string system_reason() {
  const int e = last_system_error();
  return e == 0 ? std::string() : std::string(": ") + std::strerror(e);
}

std::string error_text(terr err, const std::string& what, bool name_file) {
  std::string place;
  // The place is fetched only for these two codes; for others a noted place is left out of the
  // message.
  if (err == ERR_FORMAT || err == ERR_INCOMPLETE) place = format_place();
  std::string text = GetErrStr(err) + " (" + what + (place.empty() ? "" : ", " + place) + ")";
  if (err == ERR_OPEN || err == ERR_CREATE || err == ERR_WRITE) {
    text += name_file ? system_reason_with_path() : system_reason();
  }
  return text;
}

std::string write_error_text(const std::string& name) {
  return "ERROR: Unable to write file (" + name + ")" + system_reason();
}

std::string unreadable_reason(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here instead of reaching the
  // file type check.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  std::string why;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    // Opening a directory read-only succeeds, so its error text has to be supplied here.
    why = std::strerror(EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
  } else {
    char buf[1 << 12];
    ssize_t n = 0;
    // Reads to the end and discards the data, because a read error may show up only far into the
    // file.
    while ((n = ::read(fd, buf, sizeof buf)) > 0) {
    }
    if (n < 0) why = std::strerror(errno);
  }
  ::close(fd);
  return why;
}
