/*
 * Gives the main window, and by -default later toplevels, an icon from icon.ico. The file is read
 * within a size bound, img::ico decodes each stored size into a photo image, and wm iconphoto gets
 * them all. Any failure leaves the program without an icon.
 */
#include "window/window_icon.h"

#include <tcl.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "window/bounded_file.h"

namespace corvalet {
namespace {

constexpr const char* kIconFile = "icon.ico";
// An icon of 16, 32 and 48 pixels takes a few kilobytes.
constexpr std::size_t kLargestIconFile = std::size_t{1} << 20U;
// An icon file may hold several sizes of the image; the window manager picks.
constexpr int kMostIconImages = 16;

}  // namespace

void SetIcon(Interpreter& tcl) {
  constexpr std::string_view kNoIcon = "corvalet: running without an icon";
  const BoundedFile icon = ReadBoundedFile(kIconFile, kLargestIconFile);
  if (!icon.problem.empty()) {
    std::string line(kNoIcon);
    line += ": ";
    line += icon.problem;
    tcl.streams().ReportError(line);
    return;
  }
  if (!tcl.Call({Word("package"), Word("require"), Word("img::ico")}, kNoIcon)) {
    return;
  }
  const HeldWord data(Tcl_NewByteArrayObj(icon.bytes.data(), static_cast<int>(icon.bytes.size())),
                      HeldWord::Kind::kPlain);
  std::vector<Tcl_Obj*> images;
  for (int index = 0; index < kMostIconImages; ++index) {
    // Indexes run from 0 until one fails, as past the last image. Only a failure at index 0
    // carries kNoIcon, so a file of 3 images stops quietly at index 3.
    if (!tcl.Call({Word("image"), Word("create"), Word("photo"), Word("-data"), data.get(),
                   Word("-format"), List({Word("ico"), Word("-index"), Number(index)})},
                  index == 0 ? kNoIcon : "")) {
      break;
    }
    // The result is the new image's name, copied before the next call replaces the interpreter's
    // result.
    images.push_back(Tcl_DuplicateObj(Tcl_GetObjResult(tcl.interp())));
  }
  if (images.empty()) {
    return;
  }
  std::vector<Tcl_Obj*> command = {Word("wm"), Word("iconphoto"), Word("."), Word("-default")};
  command.insert(command.end(), images.begin(), images.end());
  tcl.Call(command, kNoIcon);
}

}  // namespace corvalet
