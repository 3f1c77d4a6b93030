// The X resource database as the program's libraries read it: Xlib's own
// XGetWindowProperty and XGetDefault, stood in for by the program's, which
// hand out the database kept to the look.
#include "window/defences/resource_database.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "window/core/window_scale.h"
#include "window/defences/bounded_file.h"
#include "window/defences/look_resources.h"
#include "window/defences/property_reader.h"
#include "window/tk/drawing_scale.h"
#include "window/tk/standard_streams.h"

namespace corvalet {
namespace {

// More than any database a desktop sets: Tk reads at most 400 000 bytes.
constexpr std::size_t kLargestDatabase = std::size_t{1} << 20U;

// The database's text, from where Tk would take it: RESOURCE_MANAGER on the
// first screen's root window, or else ~/.Xdefaults, read as any file of a
// folder the program does not trust (a FIFO would hold Tk for ever), and
// left out, in one line, where it can't be read so.
std::string DatabaseText(Display* display) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (ReadProperty(display, RootWindow(display, 0), XA_RESOURCE_MANAGER, 0,
                   static_cast<long>(kLargestDatabase / 4), False, XA_STRING, &type, &format,
                   &items, &after, &data) == Success &&
      type == XA_STRING && format == 8 && data != nullptr) {
    std::string text(reinterpret_cast<const char*>(data), items);  // NOLINT(*-reinterpret-cast)
    XFree(data);
    return text;
  }
  if (data != nullptr) {
    XFree(data);
  }
  const char* home = std::getenv("HOME");  // NOLINT(concurrency-mt-unsafe): one thread
  if (home == nullptr || *home == '\0') {
    return {};
  }
  const std::string path = std::string(home) + "/.Xdefaults";
  const BoundedFile file = ReadBoundedFile(path.c_str(), kLargestDatabase);
  if (!file.problem.empty() && !file.missing) {
    StandardStreams().ReportError("corvalet: the resource database is left out: " + file.problem);
  }
  return {file.bytes.begin(), file.bytes.end()};
}

// The database kept to the look, for the display the program draws on:
// worked out at the first read, by Tk or by Xlib, the same ever after.
struct Look {
  Display* display = nullptr;
  std::string text;
  XrmDatabase database = nullptr;
  double scale = 1;
  std::string drawing_density;  // Xft.dpi as Xft is told it, where scaled
};

// A value of the database, as Xlib's XGetDefault finds it.
const char* Resource(XrmDatabase database, const std::string& name) {
  char* type = nullptr;
  XrmValue value{};
  if (XrmGetResource(database, name.c_str(), "Program.Name", &type, &value) == False) {
    return nullptr;
  }
  return value.addr;  // the database's own, for its life
}

const Look& LookOf(Display* display) {
  static Look look;
  if (look.display != display) {
    const Colormap colormap = DefaultColormap(display, DefaultScreen(display));
    const ColourNames known = [&](std::string_view name) {
      const std::string spec(name);
      XColor colour{};
      return XParseColor(display, colormap, spec.c_str(), &colour) != 0;
    };
    look.display = display;
    look.text = KeepToTheLook(DatabaseText(display), known);
    if (look.database != nullptr) {
      XrmDestroyDatabase(look.database);
    }
    XrmInitialize();
    look.database = XrmGetStringDatabase(look.text.c_str());
    // Xft.dpi, where it is kept, is a whole number within bounds.
    look.scale = ScaleFor(display, Resource(look.database, "Xft.dpi"));
    look.drawing_density = std::to_string(std::lround(kPlacesDotsPerInch * look.scale));
  }
  return look;
}

}  // namespace

bool ResourceDatabaseIsKeptToTheLook() {
  return dlsym(RTLD_DEFAULT, "XGetWindowProperty") ==
             reinterpret_cast<void*>(&XGetWindowProperty) &&  // NOLINT(*-reinterpret-cast)
         dlsym(RTLD_DEFAULT, "XGetDefault") ==
             reinterpret_cast<void*>(&XGetDefault);  // NOLINT(*-reinterpret-cast)
}

}  // namespace corvalet

// Xlib's XGetWindowProperty, read so that nothing of it is left behind (see
// freed_memory.h); but for RESOURCE_MANAGER, which it answers with the
// database kept to the look: always there, as STRING, so that Tk never falls
// back to reading ~/.Xdefaults itself, and never deleted.
extern "C" int XGetWindowProperty(Display* display, Window window, Atom property, long offset,
                                  long length, Bool delete_it, Atom wanted, Atom* type, int* format,
                                  unsigned long* items, unsigned long* after,
                                  unsigned char** data) {
  if (property != XA_RESOURCE_MANAGER) {
    return corvalet::ReadProperty(display, window, property, offset, length, delete_it, wanted,
                                  type, format, items, after, data);
  }
  const std::string& text = corvalet::LookOf(display).text;
  *type = XA_STRING;
  *format = 8;
  *data = nullptr;
  *items = 0;
  *after = text.size();
  if (wanted != XA_STRING && wanted != AnyPropertyType) {
    return Success;  // of another type than asked for: its length, and no data
  }
  const std::size_t start =
      std::min(text.size(), 4 * static_cast<std::size_t>(std::max(offset, 0L)));
  const std::size_t count =
      std::min(text.size() - start, 4 * static_cast<std::size_t>(std::max(length, 0L)));
  // XFree hands the data back to free(); Xlib always ends it with a NUL.
  // NOLINTNEXTLINE(*-no-malloc,*-owning-memory)
  auto* copy = static_cast<unsigned char*>(std::malloc(count + 1));
  if (copy == nullptr) {
    return BadAlloc;
  }
  std::memcpy(copy, text.data() + start, count);
  copy[count] = '\0';
  *data = copy;
  *items = count;
  *after = text.size() - start - count;
  return Success;
}

// Xlib's XGetDefault, as Xlib itself answers it ("program.option", of class
// "Program.Name"), but from the database kept to the look; and Xft.dpi, where
// the window is scaled, with the density it is drawn at.
extern "C" char* XGetDefault(Display* display, const char* program, const char* option) {
  const corvalet::Look& look = corvalet::LookOf(display);
  const char* slash = std::strrchr(program, '/');
  const std::string name = std::string(slash != nullptr ? slash + 1 : program) + "." + option;
  if (name == "Xft.dpi" && look.scale > 1) {
    return const_cast<char*>(look.drawing_density.c_str());  // NOLINT(*-const-cast): Xlib's type
  }
  return const_cast<char*>(corvalet::Resource(look.database, name));  // NOLINT(*-const-cast)
}
