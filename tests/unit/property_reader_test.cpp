// The property reader against Xlib's own XGetWindowProperty, on a real X
// server: every result of the same request must be the same, data byte for
// byte, 16-bit items as shorts and 32-bit ones as longs, as Xlib hands them
// out. Built without the program's stand-in, so that the function compared
// with is Xlib's.

// Googletest comes first: Xlib's headers define None and Bool, which are
// names of its own.
// clang-format off
#include <gtest/gtest.h>
#include "window/defences/property_reader.h"
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace corvalet {
namespace {

// What one read gives back.
struct Read {
  bool success = false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  std::vector<unsigned char> data;  // with the NUL after it; empty for none
  bool still_there = false;         // the property, after the read
};

bool operator==(const Read& a, const Read& b) {
  return a.success == b.success && a.type == b.type && a.format == b.format && a.items == b.items &&
         a.after == b.after && a.data == b.data && a.still_there == b.still_there;
}

void PrintTo(const Read& read, std::ostream* out) {
  *out << (read.success ? "Success" : "failure") << " type " << read.type << " format "
       << read.format << " items " << read.items << " after " << read.after << " data";
  for (const unsigned char byte : read.data) {
    *out << ' ' << std::hex << static_cast<int>(byte) << std::dec;
  }
  *out << (read.still_there ? "" : ", deleted");
}

// A property to write: its format and items, each as the long Xlib takes.
struct Property {
  int format;
  std::vector<long> items;
};

class PropertyReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr) << "no X server: the test runs under with-xvfb";
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    property_ = XInternAtom(display_, "CORVALET_TEST_PROPERTY", False);
    // An error answers a read that the server refuses; Xlib reports it here.
    XSetErrorHandler([](Display* /*display*/, XErrorEvent* /*error*/) { return 0; });
  }
  void TearDown() override {
    if (display_ != nullptr) {
      XCloseDisplay(display_);
    }
  }

  void Write(const Property& property, Atom type) {
    // Xlib takes 8-bit items as chars, 16-bit as shorts, 32-bit as longs.
    std::vector<unsigned char> bytes;
    std::vector<short> shorts;
    const unsigned char* data = nullptr;
    if (property.format == 8) {
      bytes.assign(property.items.begin(), property.items.end());
      data = bytes.data();
    } else if (property.format == 16) {
      shorts.assign(property.items.begin(), property.items.end());
      data = reinterpret_cast<const unsigned char*>(shorts.data());  // NOLINT(*-reinterpret-cast)
    } else {
      data = reinterpret_cast<const unsigned char*>(property.items.data());  // NOLINT
    }
    XChangeProperty(display_, window_, property_, type, property.format, PropModeReplace, data,
                    static_cast<int>(property.items.size()));
    XSync(display_, False);
  }

  // A read through `reader`, XGetWindowProperty's arguments and results.
  template <typename Reader>
  Read ReadWith(Reader reader, Window window, long offset, long length, Bool delete_it,
                Atom wanted) {
    Read read;
    unsigned char* data = nullptr;
    read.success = reader(display_, window, property_, offset, length, delete_it, wanted,
                          &read.type, &read.format, &read.items, &read.after, &data) == Success;
    if (data != nullptr) {
      const std::size_t unit = read.format == 8    ? 1
                               : read.format == 16 ? sizeof(short)
                                                   : sizeof(long);
      read.data.assign(data, data + read.items * unit + 1);
      XFree(data);
    }
    XSync(display_, False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* left = nullptr;
    XGetWindowProperty(display_, window_, property_, 0, 0, False, AnyPropertyType, &type, &format,
                       &items, &after, &left);
    read.still_there = type != None;
    XFree(left);
    return read;
  }

  [[nodiscard]] Display* display() const { return display_; }
  [[nodiscard]] Window window() const { return window_; }
  [[nodiscard]] Atom property() const { return property_; }

 private:
  Display* display_ = nullptr;
  Window window_ = None;
  Atom property_ = None;
};

TEST_F(PropertyReaderTest, IsComparedWithXlibsOwnFunction) {
  Dl_info found{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&XGetWindowProperty), &found), 0);  // NOLINT
  EXPECT_NE(std::string(found.dli_fname).find("libX11.so"), std::string::npos) << found.dli_fname;
}

TEST_F(PropertyReaderTest, ReadsEveryPropertyAsXlibDoes) {
  const Atom type = XA_INTEGER;
  const std::vector<Property> properties = {
      {8, {}},
      {8, {0x00, 0x7F, 0x80, 0xFF, 'a', 'b', 'c'}},
      // Items of 16 and 32 bits with their top bit set, which Xlib widens
      // with their sign; and counts that leave the last 32-bit unit part
      // empty.
      {16, {0x0000, 0x7FFF, -0x8000, -1, 0x1234}},
      {16, {-2}},
      {32, {0, 0x7FFFFFFF, -0x7FFFFFFF - 1, -1, 0x12345678}},
  };
  for (const Property& property : properties) {
    for (const long offset : {0L, 1L, 2L, 100L}) {
      for (const long length : {0L, 1L, 3L, 1000L}) {
        for (const Atom wanted : {type, static_cast<Atom>(AnyPropertyType), XA_STRING}) {
          for (const Bool delete_it : {False, True}) {
            SCOPED_TRACE(testing::Message()
                         << "format " << property.format << ", " << property.items.size()
                         << " items, offset " << offset << ", length " << length << ", wanted "
                         << wanted << (delete_it ? ", deleted" : ""));
            Write(property, type);
            const Read xlib =
                ReadWith(XGetWindowProperty, window(), offset, length, delete_it, wanted);
            Write(property, type);
            const Read ours = ReadWith(ReadProperty, window(), offset, length, delete_it, wanted);
            EXPECT_EQ(ours, xlib);
          }
        }
      }
    }
  }
}

TEST_F(PropertyReaderTest, FindsNoPropertyAndNoWindowAsXlibDoes) {
  XDeleteProperty(display(), window(), property());
  XSync(display(), False);
  const Read xlib = ReadWith(XGetWindowProperty, window(), 0, 100, False, AnyPropertyType);
  const Read ours = ReadWith(ReadProperty, window(), 0, 100, False, AnyPropertyType);
  EXPECT_TRUE(xlib.success);
  EXPECT_EQ(ours, xlib);

  const Window gone = XCreateSimpleWindow(display(), window(), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(display(), gone);
  XSync(display(), False);
  const Read xlib_gone = ReadWith(XGetWindowProperty, gone, 0, 100, False, AnyPropertyType);
  const Read ours_gone = ReadWith(ReadProperty, gone, 0, 100, False, AnyPropertyType);
  EXPECT_FALSE(xlib_gone.success);
  EXPECT_EQ(ours_gone, xlib_gone);
}

}  // namespace
}  // namespace corvalet
