// Reading a small file from a folder that anyone may write, such as the
// working directory: it is read only when it is a regular file of a sane
// size, and never waited on.
#ifndef CORVALET_WINDOW_DEFENCES_BOUNDED_FILE_H_
#define CORVALET_WINDOW_DEFENCES_BOUNDED_FILE_H_

#include <cstddef>
#include <string>
#include <vector>

namespace corvalet {

struct BoundedFile {
  std::vector<unsigned char> bytes;  // the file's content, when it could be read
  std::string problem;               // otherwise why not, for a report
  bool missing = false;              // with a problem: nothing is there by that name
};

// Opens `path` without blocking (a FIFO or a device would otherwise hold
// start-up for ever), checks on that same descriptor that it is a regular
// file of at most `limit` bytes, and reads it from there, so nothing can be
// swapped in between the check and the read.
BoundedFile ReadBoundedFile(const char* path, std::size_t limit);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_BOUNDED_FILE_H_
