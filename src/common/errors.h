// Result codes of every operation that can fail, and their texts.
#pragma once

#include <cstdint>
#include <string>

using terr = std::int32_t;

enum : terr {
  ERR_OK = 0,
  ERR_PARAMS = 1,
  ERR_OPEN = 2,
  ERR_CREATE = 3,
  ERR_WRITE = 4,
  ERR_FORMAT = 5,
  ERR_INCONSISTENT = 6,
  ERR_NO_CIRCUIT = 7,
  ERR_NO_INPUTS = 8,
  ERR_NO_OUTPUTS = 9,
  ERR_NO_CONNECTIONS = 10,
  ERR_NO_REGISTERS = 11,
  ERR_ELEMENT_IDX = 12,
  ERR_GATE_IDX = 13,
  ERR_INCOMPLETE = 14,
};

// The text shown to the user for a code; codes outside the table give the
// text of an unknown error.
std::string GetErrStr(terr err);

// The system's reason for the last open, read or write of a file that
// failed (the errno of the failed call), kept by the readers and writers
// for the message that reports the failure by its code alone.  One record
// for the whole process: a caller clears it before the operation it
// reports on.
// `path` is the file the call was on, where the caller knows it.
void note_system_error(int errnum, const std::string& path = "");
// Clears the system's reason and the place of a format error alike.
void clear_system_error();
int last_system_error();
// ": " and the system's text of the last error noted ("No such file or
// directory"); empty when none was noted since the last clear.
std::string system_reason();
// As system_reason(), with the file's name before the text when one was
// noted (": db.spj: Permission denied"), for a message that names several.
std::string system_reason_with_path();

// Where the last format error was found in the file it was read from
// ("line 12, section RO: expected ..."), kept by the readers for the
// message that reports the failure by its code alone, as the system's
// reason is; cleared by clear_system_error().
void note_format_place(const std::string& place);
std::string format_place();
// "ERROR: " `what`, the place noted ("ERROR: model x.ufm, line 3, section
// E: ..."), for a tool whose own message names no place; empty when none
// was noted.
std::string format_place_line(const std::string& what);

// The message of a failure of `what` ("model x.ufm"): the code's text,
// `what` in brackets and, for a file that could not be opened, created or
// written, the system's reason (with the file's name when `name_file`):
// "ERROR: Unable to open file(s) (model x.ufm): No such file or directory";
// for a format error or a missing section, the place noted in the brackets:
// "ERROR: Invalid file format (model x.ufm, line 3, section E: ...)".
std::string error_text(terr err, const std::string& what, bool name_file = false);
// Why the file `path` cannot be read as a whole: the system's text for the
// failing open or read ("No such file or directory", "Is a directory",
// "Permission denied"), or "not a regular file"; empty when it reads.
std::string unreadable_reason(const std::string& path);
// ": " and `why`, or empty when `why` is.
inline std::string reason_text(const std::string& why) { return why.empty() ? why : ": " + why; }

// "ERROR: Unable to write file (NAME)" and the system's reason, for a
// page, a picture or standard output written by a stream.
std::string write_error_text(const std::string& name);
