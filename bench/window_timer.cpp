// Times a window program from outside, on the X display it is given: from
// starting the process to its window being mapped (the MapNotify, as the
// server reports it), its resident memory at that moment, and from a click on
// Generate to the password being drawn in the output field (the first damage
// to that field's window after the click, through the DAMAGE extension).
//
//   window_timer PAIRS PRESSES DIRECTORY -- PROGRAM... -- FLOOR...
//
// runs PROGRAM and FLOOR in alternating pairs (ABBA, so that a drift over the
// run falls on both alike), each started in DIRECTORY, and prints one line a
// measurement: "startup_ms NAME VALUE", "rss_kib NAME VALUE" and
// "generate_ms NAME VALUE", with NAME "program" or "floor".

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "window_timer: %s\n", why.c_str());
  std::exit(1);
}

// Waits for the next event that `wanted` accepts, for at most `timeout`.
template <typename Predicate>
std::optional<XEvent> WaitForEvent(Display* x, Predicate wanted,
                                   Clock::duration timeout = std::chrono::seconds(20)) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    while (XPending(x) > 0) {
      XEvent event;
      XNextEvent(x, &event);
      if (wanted(event)) {
        return event;
      }
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return std::nullopt;
    }
    pollfd connection{ConnectionNumber(x), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left.count()));
  }
}

pid_t Start(const std::vector<std::string>& command, const std::string& directory) {
  std::vector<char*> argv;
  for (const std::string& word : command) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    Fail("cannot start " + command[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

long ResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

struct Geometry {
  Window window;
  int x, y;
  unsigned width, height;
};

// The children of `parent`, bottom of the stack first: for Tk, creation order.
std::vector<Geometry> Children(Display* x, Window parent) {
  Window root = 0;
  Window up = 0;
  Window* list = nullptr;
  unsigned count = 0;
  std::vector<Geometry> children;
  if (XQueryTree(x, parent, &root, &up, &list, &count) == 0) {
    return children;
  }
  for (unsigned i = 0; i < count; ++i) {
    Geometry g{list[i], 0, 0, 0, 0};
    unsigned border = 0;
    unsigned depth = 0;
    XGetGeometry(x, list[i], &root, &g.x, &g.y, &g.width, &g.height, &border, &depth);
    children.push_back(g);
  }
  XFree(list);
  return children;
}

void Click(Display* x, int screen_x, int screen_y) {
  XTestFakeMotionEvent(x, -1, screen_x, screen_y, CurrentTime);
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XFlush(x);
}

void Type(Display* x, KeySym key) {
  const KeyCode code = XKeysymToKeycode(x, key);
  XTestFakeKeyEvent(x, code, True, CurrentTime);
  XTestFakeKeyEvent(x, code, False, CurrentTime);
  XFlush(x);
}

void Settle(Display* x, std::chrono::milliseconds time) {
  XSync(x, False);
  std::this_thread::sleep_for(time);
  XSync(x, False);
}

// One run of a program: start-up, memory, and `presses` timed clicks.
void Measure(Display* x, int damage_event, const char* name,
             const std::vector<std::string>& command, const std::string& directory, int presses) {
  const Window root = DefaultRootWindow(x);
  XSync(x, True);  // drop whatever came before
  const auto started = Clock::now();
  const pid_t pid = Start(command, directory);
  const auto mapped =
      WaitForEvent(x, [&](const XEvent& e) { return e.type == MapNotify && e.xmap.event == root; });
  if (!mapped) {
    Fail(std::string("no window mapped by ") + name);
  }
  const auto map_time = Clock::now();
  const long rss = ResidentKib(pid);
  std::printf("startup_ms %s %.3f\n", name, Milliseconds(map_time - started));
  std::printf("rss_kib %s %ld\n", name, rss);

  // The wrapper holds the client area, which holds the seven widgets in
  // creation order: credit, Generate, Clear, Copy, indication, count, output.
  Settle(x, std::chrono::milliseconds(300));
  const Window wrapper = mapped->xmap.window;
  const std::vector<Geometry> top = Children(x, wrapper);
  if (top.size() != 1) {
    Fail(std::string("no client area in the window of ") + name);
  }
  const std::vector<Geometry> widgets = Children(x, top[0].window);
  if (widgets.size() != 7) {
    Fail(std::string("not seven widgets in the window of ") + name);
  }
  int origin_x = 0;
  int origin_y = 0;
  Window unused = 0;
  XTranslateCoordinates(x, top[0].window, root, 0, 0, &origin_x, &origin_y, &unused);
  const Geometry& generate = widgets[1];
  const Geometry& clear = widgets[2];
  const Geometry& copy = widgets[3];
  const Geometry& count = widgets[5];
  const Geometry& output = widgets[6];

  Click(x, origin_x + count.x + 5, origin_y + count.y + 5);
  Settle(x, std::chrono::milliseconds(50));
  Type(x, XK_1);
  Type(x, XK_6);
  Settle(x, std::chrono::milliseconds(100));

  // Generate shows between the right edge of Clear and the left edge of Copy.
  const int generate_x = origin_x + (clear.x + static_cast<int>(clear.width) + copy.x) / 2;
  const int generate_y = origin_y + generate.y + static_cast<int>(generate.height) / 2;
  const Damage damage = XDamageCreate(x, output.window, XDamageReportNonEmpty);
  for (int press = 0; press < presses; ++press) {
    XDamageSubtract(x, damage, None, None);
    Settle(x, std::chrono::milliseconds(30));
    while (XPending(x) > 0) {
      XEvent drop;
      XNextEvent(x, &drop);
    }
    const auto clicked = Clock::now();
    Click(x, generate_x, generate_y);
    const auto drawn = WaitForEvent(x, [&](const XEvent& e) {
      return e.type == damage_event + XDamageNotify &&
             reinterpret_cast<const XDamageNotifyEvent&>(e).drawable == output.window;
    });
    if (!drawn) {
      Fail(std::string("no password drawn by ") + name);
    }
    std::printf("generate_ms %s %.3f\n", name, Milliseconds(Clock::now() - clicked));
  }
  // The damage object goes with the window when the program ends.

  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  XSync(x, True);
  std::fflush(stdout);
}

// A window can vanish between a look-up and a request; that is no error here.
int IgnoreErrors(Display* /*x*/, XErrorEvent* /*error*/) { return 0; }

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 6) {
    Fail("usage: window_timer PAIRS PRESSES DIRECTORY -- PROGRAM... -- FLOOR...");
  }
  const int pairs = std::atoi(argv[1]);
  const int presses = std::atoi(argv[2]);
  const std::string directory = argv[3];
  std::vector<std::string> program;
  std::vector<std::string> floor;
  int i = 5;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) {
    program.emplace_back(argv[i]);
  }
  for (++i; i < argc; ++i) {
    floor.emplace_back(argv[i]);
  }
  if (program.empty() || floor.empty()) {
    Fail("both a program and a floor are needed");
  }

  Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) {
    Fail("cannot open the display");
  }
  int damage_event = 0;
  int damage_error = 0;
  int major = 0;
  int minor = 0;
  int opcode = 0;
  if (XDamageQueryExtension(x, &damage_event, &damage_error) == 0 ||
      XTestQueryExtension(x, &opcode, &minor, &major, &minor) == 0) {
    Fail("the display lacks DAMAGE or XTEST");
  }
  XSetErrorHandler(IgnoreErrors);
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);

  for (int pair = 0; pair < pairs; ++pair) {
    const bool program_first = pair % 2 == 0;
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == program_first) {
        Measure(x, damage_event, "program", program, directory, presses);
      } else {
        Measure(x, damage_event, "floor", floor, directory, presses);
      }
    }
  }
  XCloseDisplay(x);
  return 0;
}
