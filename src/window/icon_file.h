// Reading the window's icon from a file in the working directory, which
// anyone may have put there: it is read only when it is a regular file of a
// sane size, and never waited on.
#ifndef CORVALET_WINDOW_ICON_FILE_H_
#define CORVALET_WINDOW_ICON_FILE_H_

#include <cstddef>
#include <string>
#include <vector>

namespace corvalet {

// An icon of 16, 32 and 48 pixels takes a few kilobytes.
inline constexpr std::size_t kLargestIconFile = std::size_t{1} << 20U;

struct IconFile {
  std::vector<unsigned char> bytes;  // the file's content, when it could be read
  std::string problem;               // otherwise why not, for a report
};

// Opens `path` without blocking (a FIFO or a device would otherwise hold
// start-up for ever), checks on that same descriptor that it is a regular
// file of at most kLargestIconFile bytes, and reads it from there, so nothing
// can be swapped in between the check and the read.
IconFile ReadIconFile(const char* path);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_ICON_FILE_H_
