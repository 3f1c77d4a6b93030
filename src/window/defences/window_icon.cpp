// The icon's two sides: the file read and its images made, and then those
// images made into photos and offered to the window manager.
#include "window/defences/window_icon.h"

#include <tcl.h>
#include <tk.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "window/defences/bounded_file.h"
#include "window/defences/icon_images.h"

namespace corvalet {
namespace {

constexpr const char* kIconFile = "icon.ico";
// An icon of 16, 32 and 48 pixels takes a few kilobytes.
constexpr std::size_t kLargestIconFile = std::size_t{1} << 20U;
constexpr std::string_view kNoIcon = "corvalet: running without an icon";

// A photo image of `image`'s pixels, by its name; nothing when Tk can't
// make one.
Tcl_Obj* Photo(Interpreter& tcl, const IconImage& image) {
  if (!tcl.Call({Word("image"), Word("create"), Word("photo"), Word("-width"), Number(image.width),
                 Word("-height"), Number(image.height)},
                kNoIcon)) {
    return nullptr;
  }
  Tcl_Obj* name = Tcl_DuplicateObj(Tcl_GetObjResult(tcl.interp()));
  Tk_PhotoHandle photo = Tk_FindPhoto(tcl.interp(), Tcl_GetString(name));
  // Tk reads the block without writing to it.
  Tk_PhotoImageBlock block{const_cast<unsigned char*>(image.rgba.data()),  // NOLINT(*-const-cast)
                           image.width,
                           image.height,
                           image.width * 4,
                           4,
                           {0, 1, 2, 3}};
  if (photo == nullptr || Tk_PhotoPutBlock(tcl.interp(), photo, &block, 0, 0, image.width,
                                           image.height, TK_PHOTO_COMPOSITE_SET) != TCL_OK) {
    tcl.Report(kNoIcon);
    const HeldWord unused(name, HeldWord::Kind::kPlain);  // and so freed
    return nullptr;
  }
  return name;
}

void ReportNoIcon(Interpreter& tcl, const std::string& problem) {
  std::string line(kNoIcon);
  line += ": ";
  line += problem;
  tcl.streams().ReportError(line);
}

}  // namespace

IconImages ReadWindowIcon() {
  const BoundedFile file = ReadBoundedFile(kIconFile, kLargestIconFile);
  if (!file.problem.empty()) {
    return {{}, file.problem};
  }
  IconImages icon = ReadIconImages(file.bytes);
  if (!icon.problem.empty()) {
    icon.problem = std::string(kIconFile) + ": " + icon.problem;
  }
  return icon;
}

void SetIcon(Interpreter& tcl, const IconImages& icon) {
  if (!icon.problem.empty()) {
    ReportNoIcon(tcl, icon.problem);
    return;
  }
  std::vector<Tcl_Obj*> photos;
  for (const IconImage& image : icon.images) {
    if (Tcl_Obj* photo = Photo(tcl, image)) {
      photos.push_back(photo);
    }
  }
  if (!photos.empty()) {
    std::vector<Tcl_Obj*> command = {Word("wm"), Word("iconphoto"), Word("."), Word("-default")};
    command.insert(command.end(), photos.begin(), photos.end());
    tcl.Call(command, kNoIcon);
  }
}

}  // namespace corvalet
