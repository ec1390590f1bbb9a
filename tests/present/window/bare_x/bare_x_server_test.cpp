/*
 * Runs the window against a private Xvfb server without a window manager and checks that F11
 * covers the whole screen and a second F11 puts the window back. The server is started first and
 * its display number goes into the environment, where SDL finds it when the window opens. Each F11
 * is an event pushed into SDL's queue, handled while the test waits for input. Every step is then
 * judged twice, by what xwininfo reports from the server and by what SDL and the window itself
 * report.
 */
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "present/window/window_display.hpp"

extern char** environ;

namespace klovix {
namespace {

using namespace std::chrono_literals;

// The shell's own lookup gives the answer as its exit status, 0 when the program is found. The
// name goes into the command unquoted, so it must be a plain word.
bool onPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// An X server of its own with no window manager, as a kiosk has: nothing
// there acts on a window's request for the full screen.
class BareXServer {
 public:
  BareXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb",         "-displayfd", fd,    "-screen", "0",
                                     "1280x1024x24", "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must stay unchanged and alive until
    // the spawn call. The list ends in a null pointer, as exec requires.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child keeps only the write end, whose number it was given after -displayfd.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const bool spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end: otherwise a server that dies early would
    // never cause an end of file, and the read below would wait out its full ten seconds.
    close(fds[1]);
    if (spawned) {
      // The server writes its display number once it takes clients.
      std::string number;
      pollfd ready{fds[0], POLLIN, 0};
      char c = 0;
      while (poll(&ready, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
      if (!number.empty()) display_ = ":" + number;
    } else {
      // After a failed spawn the value of pid_ is unspecified, and the destructor signals any
      // positive one.
      pid_ = -1;
    }
    close(fds[0]);
  }
  ~BareXServer() {
    // Waiting after the signal reaps the child, so no zombie is left and the server has gone
    // before the test goes on.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct Geometry {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  friend bool operator==(const Geometry&, const Geometry&) = default;
};

std::ostream& operator<<(std::ostream& os, const Geometry& g) {
  return os << g.w << "x" << g.h << "+" << g.x << "+" << g.y;
}

// Where the X server has the window, as xwininfo reports it.
std::optional<Geometry> serverGeometry(const std::string& display) {
  const std::string command = "xwininfo -display " + display + " -name KLOVIX 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> out(popen(command.c_str(), "r"), pclose);
  if (!out) return std::nullopt;
  Geometry g;
  int found = 0;
  char line[256];
  while (std::fgets(line, sizeof line, out.get()) != nullptr) {
    // A line matches at most one of the four formats, and each match adds 1, so 4 means that every
    // field was read. With no such window nothing matches and the result is empty.
    found += std::sscanf(line, " Absolute upper-left X: %d", &g.x) == 1;
    found += std::sscanf(line, " Absolute upper-left Y: %d", &g.y) == 1;
    found += std::sscanf(line, " Width: %d", &g.w) == 1;
    found += std::sscanf(line, " Height: %d", &g.h) == 1;
  }
  if (found != 4) return std::nullopt;
  return g;
}

// Where SDL has the window, and the size the picture was last placed for.
Geometry shownSize(WindowDisplay& window) {
  Geometry g;
  SDL_GetWindowPosition(window.sdlWindow(), &g.x, &g.y);
  window.shownPixels(g.w, g.h);
  return g;
}

void pushF11() {
  // The zeroed event carries no modifiers, so this is a plain F11. SDL_PushEvent returns 1 when
  // the event was queued and 0 when a filter dropped it.
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = SDLK_F11;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// Lets the window and the server settle: the requests are sent, the server
// answers, and the window draws again.
void settle(WindowDisplay& window) {
  std::vector<Key> keys;
  window.waitInput(window.now() + 300ms, keys);
}

TEST(BareXServerWindow, FullScreenCoversTheScreenAndASecondF11RestoresTheWindow) {
  if (!onPath("Xvfb") || !onPath("xwininfo")) GTEST_SKIP() << "Xvfb or xwininfo is not installed";
  BareXServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  // SDL reads both variables when its video starts, so they must be set before the window is
  // opened.
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  std::string failure;
  // Declared after the server, the window is also destroyed before it when an assertion leaves the
  // test early.
  std::unique_ptr<WindowDisplay> window = WindowDisplay::open(&failure);
  ASSERT_TRUE(window) << failure;
  settle(*window);
  const std::optional<Geometry> windowed = serverGeometry(server.display());
  ASSERT_TRUE(windowed);

  pushF11();
  settle(*window);
  EXPECT_TRUE(window->fullScreen());
  // The same size as the -screen argument given to Xvfb, from the top left corner.
  const Geometry screen{0, 0, 1280, 1024};
  EXPECT_EQ(serverGeometry(server.display()), screen);
  EXPECT_EQ(shownSize(*window), screen);

  pushF11();
  settle(*window);
  EXPECT_FALSE(window->fullScreen());
  // The comparison is with the geometry measured before the first F11, so position and size must
  // both come back, whatever they were.
  EXPECT_EQ(serverGeometry(server.display()), windowed);
  EXPECT_EQ(shownSize(*window), windowed);

  // The window closes while its server is still running and before the variables that led to it
  // are removed.
  window.reset();
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
}

}  // namespace
}  // namespace klovix
