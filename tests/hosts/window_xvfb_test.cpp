// The zarneview binary's window host on a real X display (run under Xvfb): the browser of
// a pack drawn as a VGA shows it, keys typed on the X keyboard, full screen letterboxed on
// black, the window's close as a Ctrl-Break (also while an archive is read), and the clear
// ends without a display or a font.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/archive_fixture.hpp"
#include "tests/support/layers.hpp"
#include "tests/support/png_picture.hpp"
#include "tests/support/run_binary.hpp"
#include "tests/support/temp_dir.hpp"

// Xlib's macros (None, Bool, ...) come after every other header, which they would break.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Rgb = std::array<std::uint8_t, 3>;

// Colours of the standard VGA palette, widened from 6 bits as the VGA's DAC shows them.
constexpr Rgb kBrightMagenta{255, 85, 255};
constexpr Rgb kMagenta{170, 0, 170};
constexpr Rgb kBrightBlue{85, 85, 255};
constexpr Rgb kBlack{0, 0, 0};

// The browser: list entry n on screen row 5 + n, names from column 4 to 15, the bar's
// end marks at columns 3 and 16.
constexpr int kNameFirstColumn = 4;
constexpr int kNameLastColumn = 15;

// --- the program under test

class Zarneview {
 public:
  // Starts zarneview in `directory` with `args`; `environment` changes are applied in the
  // child (a value of nullopt unsets the variable). Standard error goes to `stderr_path`.
  Zarneview(
      const fs::path& directory, const std::vector<std::string>& args,
      const std::string& stderr_path,
      const std::vector<std::pair<std::string, std::optional<std::string>>>& environment = {}) {
    pid_ = fork();
    if (pid_ > 0) last_started = pid_;
    if (pid_ == 0) {
      for (const auto& [name, value] : environment) {
        if (value) {
          setenv(name.c_str(), value->c_str(), 1);
        } else {
          unsetenv(name.c_str());
        }
      }
      if (chdir(directory.c_str()) != 0) _exit(126);
      if (!freopen(stderr_path.c_str(), "w", stderr)) _exit(126);
      std::vector<char*> argv{const_cast<char*>(ZARNE_BINARY)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(ZARNE_BINARY, argv.data());
      _exit(127);
    }
  }
  Zarneview(const Zarneview&) = delete;
  Zarneview& operator=(const Zarneview&) = delete;
  ~Zarneview() {
    if (pid_ > 0 && !exit_code_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void Signal(int signal_number) const { kill(pid_, signal_number); }

  // The process started last, for a failure's report of what it was doing.
  static inline pid_t last_started = -1;

  // The exit code, once the program has ended within `timeout`.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!exit_code_) {
      int status = 0;
      const pid_t got = waitpid(pid_, &status, WNOHANG);
      if (got == pid_) {
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else if (std::chrono::steady_clock::now() > end) {
        return std::nullopt;
      } else {
        std::this_thread::sleep_for(10ms);
      }
    }
    return exit_code_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

// --- the X display

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

class XDisplay {
 public:
  XDisplay() : display_(XOpenDisplay(nullptr)) {
    // A window may go between finding it and asking about it: the request then fails,
    // and the search goes on instead of ending the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~XDisplay() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;
  Display* Get() const { return display_; }

  // The viewable top-level window named `name`, once it is there within `timeout`.
  std::optional<Window> WaitForWindow(const std::string& name, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (const auto found = FindWindow(DefaultRootWindow(display_), name)) return found;
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  std::pair<int, int> Size(Window window) const {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    return {attributes.width, attributes.height};
  }

  Picture Capture(Window window) const {
    const auto [width, height] = Size(window);
    Picture picture;
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.reserve(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        picture.pixels.push_back(Rgb{Channel(pixel, image->red_mask),
                                     Channel(pixel, image->green_mask),
                                     Channel(pixel, image->blue_mask)});
      }
    }
    XDestroyImage(image);
    return picture;
  }

  // The named windows under `under`, each with its map state (0 unmapped, 1 unviewable,
  // 2 viewable), for a failure's report.
  std::string DescribeWindows(Window under) const {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, under, &root, &parent, &children, &count) == 0) return {};
    std::string text;
    for (unsigned i = 0; i < count; ++i) {
      char* window_name = nullptr;
      if (XFetchName(display_, children[i], &window_name) != 0 && window_name != nullptr) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, children[i], &attributes);
        text += std::string(" '") + window_name + "':" + std::to_string(attributes.map_state);
        XFree(window_name);
      }
      text += DescribeWindows(children[i]);
    }
    if (children != nullptr) XFree(children);
    return text;
  }

  // Presses and releases the keys, the modifiers first and last.
  void Type(std::initializer_list<KeySym> chord) {
    for (const KeySym key : chord) XTestFakeKeyEvent(display_, Code(key), True, 0);
    for (auto key = std::rbegin(chord); key != std::rend(chord); ++key) {
      XTestFakeKeyEvent(display_, Code(*key), False, 0);
    }
    XSync(display_, False);
  }

  void Focus(Window window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

  // What a window manager sends when the user closes the window.
  void Close(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
  }

 private:
  static std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long top = mask >> shift;
    return static_cast<std::uint8_t>(value * 255 / top);
  }

  KeyCode Code(KeySym key) const { return XKeysymToKeycode(display_, key); }

  std::optional<Window> FindWindow(Window under, const std::string& name) const {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, under, &root, &parent, &children, &count) == 0) return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
      char* window_name = nullptr;
      if (XFetchName(display_, children[i], &window_name) != 0 && window_name != nullptr) {
        XWindowAttributes attributes{};
        if (name == window_name && XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable) {
          found = children[i];
        }
        XFree(window_name);
      }
      if (!found) found = FindWindow(children[i], name);
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  Display* display_ = nullptr;
};

// --- what the picture shows

// Where the 720x400 screen lies in a window: centred, as a letterbox puts it.
struct Placement {
  int left = 0;
  int top = 0;
};

Placement Centred(const Picture& picture) {
  return {(picture.width - 720) / 2, (picture.height - 400) / 2};
}

// How many pixels of text cell (x, y) have colour `rgb`.
int CountInCell(const Picture& picture, Placement at, int x, int y, Rgb rgb) {
  int count = 0;
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 9; ++column) {
      if (picture.At(at.left + (x - 1) * 9 + column, at.top + (y - 1) * 16 + row) == rgb) ++count;
    }
  }
  return count;
}

int CountInName(const Picture& picture, Placement at, int y, Rgb rgb) {
  int count = 0;
  for (int x = kNameFirstColumn; x <= kNameLastColumn; ++x) {
    count += CountInCell(picture, at, x, y, rgb);
  }
  return count;
}

// The highlight stands on list row `entry`: its name in bright magenta, the rows around
// it in the list's plain magenta.
bool HighlightOn(const Picture& picture, Placement at, int entry) {
  const int row = 5 + entry;
  return CountInName(picture, at, row, kBrightMagenta) > 20 &&
         CountInName(picture, at, row, kMagenta) == 0 &&
         CountInName(picture, at, row + 1, kBrightMagenta) == 0 &&
         CountInName(picture, at, row + 1, kMagenta) > 20;
}

// Writes the picture as a binary PPM (for a person to look at).
void SavePicture(const Picture& picture, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
  for (const Rgb& rgb : picture.pixels) out.write(reinterpret_cast<const char*>(rgb.data()), 3);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What a process is doing, from /proc: its state letter and where in the kernel it waits.
std::string ProcessReport(pid_t pid) {
  if (pid <= 0) return "no process started";
  const std::string proc = "/proc/" + std::to_string(pid);
  const std::string stat = ReadText(proc + "/stat");
  if (stat.empty()) return "process " + std::to_string(pid) + " is gone";
  const std::size_t after_name = stat.rfind(')');
  const std::string state = after_name == std::string::npos ? "?" : stat.substr(after_name + 2, 1);
  return "process " + std::to_string(pid) + " state " + state + ", waiting in '" +
         ReadText(proc + "/wchan") + "'";
}

// A window manager on the display, as a desktop has one: it makes a full-screen window
// cover the screen and gives the new window the focus.
class WindowManager {
 public:
  WindowManager() {
    pid_ = fork();
    if (pid_ == 0) {
      if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~WindowManager() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Whether it has taken over the display within `timeout`.
  static bool WaitUntilRunning(Display* display, std::chrono::milliseconds timeout) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0;
      unsigned long after = 0;
      unsigned char* data = nullptr;
      const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                            XA_WINDOW, &type, &format, &items, &after, &data);
      if (data != nullptr) XFree(data);
      if (status == Success && items == 1) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // Whether it maps windows within `timeout`: a probe window is mapped until it is
  // viewable. A window manager that is still starting may drop the requests sent to it
  // meanwhile, so the probe asks again every half second.
  static bool WaitUntilManaging(Display* display, std::chrono::milliseconds timeout) {
    const Window probe =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 16, 16, 0, 0, 0);
    const auto end = std::chrono::steady_clock::now() + timeout;
    bool viewable = false;
    while (!viewable && std::chrono::steady_clock::now() < end) {
      XMapWindow(display, probe);
      XSync(display, False);
      const auto ask_again = std::chrono::steady_clock::now() + 500ms;
      while (!viewable && std::chrono::steady_clock::now() < ask_again) {
        XWindowAttributes attributes{};
        viewable = XGetWindowAttributes(display, probe, &attributes) != 0 &&
                   attributes.map_state == IsViewable;
        if (!viewable) std::this_thread::sleep_for(20ms);
      }
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    return viewable;
  }

 private:
  pid_t pid_ = -1;
};

class WindowHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY") != nullptr) manager_ = new WindowManager;
  }
  static void TearDownTestSuite() {
    delete manager_;
    manager_ = nullptr;
  }
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under xvfb-run)";
    ASSERT_NE(x_.Get(), nullptr) << "cannot open the X display";
    ASSERT_TRUE(WindowManager::WaitUntilRunning(x_.Get(), 10s)) << "no window manager (openbox)";
    ASSERT_TRUE(WindowManager::WaitUntilManaging(x_.Get(), 10s))
        << "the window manager maps no window";
    CopyPack();
  }

  void CopyPack() {
    for (const auto& entry : fs::directory_iterator(ZARNE_DEMO_PACK)) {
      fs::copy_file(entry.path(), pack_ / entry.path().filename().string());
    }
  }

  // Captures the window named "zarneview" until `shows` holds for its picture or `timeout`
  // has passed. The window is looked up for each picture: SDL may replace its first X
  // window when it sets up drawing. The last picture is kept (and saved where
  // ZARNE_WINDOW_SHOTS names a directory).
  ::testing::AssertionResult WaitForPicture(const std::function<bool(const Picture&)>& shows,
                                            const std::string& name,
                                            std::chrono::milliseconds timeout = 20s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    bool found = false;
    bool seen = false;
    do {
      const auto window = x_.WaitForWindow("zarneview", 1s);
      found = window.has_value();
      if (window) last_ = x_.Capture(*window);
      seen = found && last_.width > 0 && shows(last_);
      if (!seen) std::this_thread::sleep_for(50ms);
    } while (!seen && std::chrono::steady_clock::now() < end);
    if (const char* shots = std::getenv("ZARNE_WINDOW_SHOTS")) {
      SavePicture(last_, std::string(shots) + "/" + name + ".ppm");
    }
    if (seen) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "picture '" << name << "': "
           << (found ? "the window's " + std::to_string(last_.width) + "x" +
                           std::to_string(last_.height) + " picture never showed it"
                     : std::string("no window named zarneview"))
           << "; zarneview's standard error: '" << ReadText(ErrorPath()) << "'; "
           << ProcessReport(Zarneview::last_started)
           << "; named windows:" << x_.DescribeWindows(DefaultRootWindow(x_.Get()));
  }

  // Types the keys into the window, as a user with the window focused.
  void TypeIntoWindow(std::initializer_list<KeySym> chord) {
    const auto window = x_.WaitForWindow("zarneview", 1s);
    ASSERT_TRUE(window);
    x_.Focus(*window);
    x_.Type(chord);
  }

  void CloseWindow() {
    const auto window = x_.WaitForWindow("zarneview", 1s);
    ASSERT_TRUE(window);
    x_.Close(*window);
  }

  std::string ErrorPath() const { return pack_.File("stderr.txt"); }

  static inline WindowManager* manager_ = nullptr;
  XDisplay x_;
  test_support::TempDir pack_{"zarne-window"};
  Picture last_;
};

bool HasSize(const Picture& picture, int width, int height) {
  return picture.width == width && picture.height == height;
}

TEST_F(WindowHost, ShowsTheBrowserAndTakesKeysFromTheKeyboard) {
  Zarneview program(pack_.Path(), {"--window"}, ErrorPath());
  const Placement at{0, 0};
  ASSERT_TRUE(WaitForPicture([&](const Picture& p) { return HighlightOn(p, at, 1); }, "browser"))
      << "the first entry is not highlighted\n"
      << ReadText(ErrorPath());
  // 720x400 at the largest whole factor that fits 1024x768: 1.
  EXPECT_TRUE(HasSize(last_, 720, 400)) << last_.width << "x" << last_.height;
  // The bar's end mark "─" in bright blue: a line across all nine columns of its cell, as
  // the VGA draws the line-drawing characters, on black.
  const int mark = CountInCell(last_, at, 3, 6, kBrightBlue);
  EXPECT_GT(mark, 0);
  EXPECT_EQ(mark % 9, 0);
  EXPECT_EQ(mark + CountInCell(last_, at, 3, 6, kBlack), 144);

  TypeIntoWindow({XK_Down});
  EXPECT_TRUE(
      WaitForPicture([&](const Picture& p) { return HighlightOn(p, at, 2); }, "browser-down"))
      << "Down did not move the highlight";
  // Only the two rows that changed were sent to the window: the first is plain again.
  EXPECT_EQ(CountInName(last_, at, 6, kBrightMagenta), 0);
  EXPECT_GT(CountInName(last_, at, 6, kMagenta), 20);
  TypeIntoWindow({XK_Escape});
  EXPECT_EQ(program.WaitForExit(20s), 0) << ReadText(ErrorPath());
  // A normal end: the viewer's temporary files are gone.
  EXPECT_FALSE(fs::exists(pack_ / "ZARNE.TMP"));
}

TEST_F(WindowHost, FullScreenIsLetterboxedOnBlackAndAltEnterLeavesIt) {
  Zarneview program(pack_.Path(), {"--fullscreen"}, ErrorPath());
  const auto centred_browser = [](const Picture& p) {
    return HasSize(p, 1024, 768) && HighlightOn(p, Centred(p), 1);
  };
  ASSERT_TRUE(WaitForPicture(centred_browser, "fullscreen"))
      << "no centred browser in a 1024x768 window\n"
      << ReadText(ErrorPath());
  // Around the picture: black.
  for (const auto& [x, y] : {std::pair{0, 0}, {1023, 767}, {100, 400}, {900, 100}, {500, 170}}) {
    EXPECT_EQ(last_.At(x, y), kBlack) << x << "," << y;
  }
  TypeIntoWindow({XK_Alt_L, XK_Return});
  EXPECT_TRUE(WaitForPicture([](const Picture& p) { return HasSize(p, 720, 400); }, "windowed"))
      << "Alt+Enter did not leave full screen";
  // Alt+Enter is the host's: the program saw no Enter, so it still browses.
  TypeIntoWindow({XK_Down});
  EXPECT_TRUE(WaitForPicture(
      [](const Picture& p) {
        return HighlightOn(p, {0, 0}, 2);
      },
      "windowed-down"));
  CloseWindow();
  EXPECT_EQ(program.WaitForExit(10s), 255);
}

// A bare X server, as under a kiosk or a plain xinit: no window manager to ask for full
// screen, so the window itself takes the screen's size and gives it back.
class WindowHostOnBareX : public WindowHost {
 protected:
  static void SetUpTestSuite() {}
  static void TearDownTestSuite() {}
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under xvfb-run)";
    ASSERT_NE(x_.Get(), nullptr) << "cannot open the X display";
    ASSERT_FALSE(WindowManager::WaitUntilRunning(x_.Get(), 0ms)) << "a window manager runs";
    CopyPack();
  }
};

TEST_F(WindowHostOnBareX, FullScreenCoversTheScreenAndAltEnterGivesTheWindowBack) {
  Zarneview program(pack_.Path(), {"--fullscreen"}, ErrorPath());
  const auto centred_browser = [](const Picture& p) {
    return HasSize(p, 1024, 768) && HighlightOn(p, Centred(p), 1);
  };
  ASSERT_TRUE(WaitForPicture(centred_browser, "bare-fullscreen"))
      << "no centred browser in a 1024x768 window\n"
      << ReadText(ErrorPath());
  for (const auto& [x, y] : {std::pair{0, 0}, {1023, 767}, {100, 400}, {900, 100}}) {
    EXPECT_EQ(last_.At(x, y), kBlack) << x << "," << y;
  }
  for (int round = 0; round < 2; ++round) {
    TypeIntoWindow({XK_Alt_L, XK_Return});
    EXPECT_TRUE(WaitForPicture(
        [](const Picture& p) {
          return HasSize(p, 720, 400) && HighlightOn(p, {0, 0}, 1);
        },
        "bare-windowed"))
        << "Alt+Enter did not give the window back, round " << round;
    TypeIntoWindow({XK_Alt_L, XK_Return});
    EXPECT_TRUE(WaitForPicture(centred_browser, "bare-fullscreen-again"))
        << "Alt+Enter did not cover the screen again, round " << round;
  }
  TypeIntoWindow({XK_Down});
  EXPECT_TRUE(WaitForPicture(
      [](const Picture& p) { return HasSize(p, 1024, 768) && HighlightOn(p, Centred(p), 2); },
      "bare-down"));
  CloseWindow();
  EXPECT_EQ(program.WaitForExit(10s), 255);
}

TEST_F(WindowHost, ClosingTheWindowEndsAsCtrlBreakDoes) {
  Zarneview program(pack_.Path(), {"--window"}, ErrorPath());
  ASSERT_TRUE(WaitForPicture(
      [](const Picture& p) {
        return HighlightOn(p, {0, 0}, 1);
      },
      "before-close"))
      << ReadText(ErrorPath());
  CloseWindow();
  EXPECT_EQ(program.WaitForExit(10s), 255);
  // A Ctrl-Break runs none of the program's shutdown, but its temporary files lived in
  // the private layer, which is gone: the pack holds none of them.
  EXPECT_FALSE(fs::exists(pack_ / "ZARNE.TMP"));
}

TEST_F(WindowHost, SigtermWhileTheProgramWaitsForAKeyEndsAsCtrlBreakDoes) {
  Zarneview program(pack_.Path(), {"--window"}, ErrorPath());
  ASSERT_TRUE(WaitForPicture(
      [](const Picture& p) {
        return HighlightOn(p, {0, 0}, 1);
      },
      "before-enter"))
      << ReadText(ErrorPath());
  // Enter shows the highlighted file, which then waits for a key without end.
  TypeIntoWindow({XK_Return});
  ASSERT_TRUE(WaitForPicture(
      [](const Picture& p) {
        return !HighlightOn(p, {0, 0}, 1);
      },
      "file-shown"));
  std::this_thread::sleep_for(2s);
  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitForExit(5s), 255);
}

// A close of the window or a SIGINT while the program reads an archive out ends the run
// as a Ctrl-Break does, before the work spends the budget (code 2): the listing and each
// read-out pass over the first entry's 1.5 GiB of zeros, so the second read-out would. A
// SIGINT while the archive is listed, before the window opens, ends the process as the
// signal does. None leaves the private layer behind.
TEST_F(WindowHost, ACloseOrSigintDuringArchiveWorkEndsTheRunAtOnce) {
  std::vector<archive_fixture::Item> files;
  for (const auto& entry : fs::directory_iterator(pack_.Path())) {
    files.emplace_back(entry.path().filename().string(), ReadText(entry.path().string()));
  }
  const test_support::TempDir archives("zarne-archives");
  const test_support::TempDir layers("zarne-layers");
  const std::string pack = archives.File("zeros.tar.bz2");
  archive_fixture::WriteZerosFirst(pack, "bzip2", 1536ull << 20, files);
  enum class When { kClose, kSigint, kSigintWhileListing };
  for (const When when : {When::kClose, When::kSigint, When::kSigintWhileListing}) {
    SCOPED_TRACE(static_cast<int>(when));
    Zarneview program(archives.Path(), {"--window", "--pack", pack}, ErrorPath(),
                      {{"TMPDIR", layers.Str()}, {"XDG_RUNTIME_DIR", std::nullopt}});
    if (when == When::kSigintWhileListing) {
      std::this_thread::sleep_for(500ms);
      program.Signal(SIGINT);
      EXPECT_EQ(program.WaitForExit(20s), 128 + SIGINT) << ReadText(ErrorPath());
    } else {
      // The window opens once the archive is listed, as the first read-out begins.
      ASSERT_TRUE(x_.WaitForWindow("zarneview", 20s)) << ReadText(ErrorPath());
      if (when == When::kClose) {
        CloseWindow();
      } else {
        program.Signal(SIGINT);
      }
      EXPECT_EQ(program.WaitForExit(20s), 255) << ReadText(ErrorPath());
    }
    EXPECT_TRUE(test_support::LayersUnder(layers.Path()).empty());
  }
}

// A Ctrl-C, a close of the window or a SIGINT ends the run at once also while the program
// only waits on the clock: in the closing animation, which would otherwise end with 0,
// and in the start's flash and fade, which goes no further (no picture of its second half
// shows). None leaves the private layer.
TEST_F(WindowHost, ABreakDuringTheStartOrTheClosingAnimationEndsTheRunAtOnce) {
  enum class Break { kCtrlC, kClose, kSigint };
  struct Case {
    const char* what;
    bool closing;
    Break how;
  };
  const Case cases[] = {
      {"Ctrl-C in the closing animation", true, Break::kCtrlC},
      {"a close in the closing animation", true, Break::kClose},
      {"SIGINT in the closing animation", true, Break::kSigint},
      {"Ctrl-C in the start's fade", false, Break::kCtrlC},
  };
  // The fade's first half: the blank screen in a light grey, from the flash's white down.
  const auto fading = [](const Picture& p) {
    const Rgb corner = p.At(0, 0);
    return corner[0] >= 128 && corner[0] == corner[1] && corner[1] == corner[2] &&
           p.At(p.width - 1, p.height - 1) == corner;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test_support::TempDir layers("zarne-layers");
    Zarneview program(pack_.Path(), {"--window"}, ErrorPath(),
                      {{"TMPDIR", layers.Str()}, {"XDG_RUNTIME_DIR", std::nullopt}});
    if (c.closing) {
      ASSERT_TRUE(WaitForPicture(
          [](const Picture& p) {
            return HighlightOn(p, {0, 0}, 1);
          },
          "before-closing"));
      TypeIntoWindow({XK_Escape});
      // The animation clears the screen first.
      ASSERT_TRUE(WaitForPicture(
          [](const Picture& p) {
            return !HighlightOn(p, {0, 0}, 1);
          },
          "closing"));
    } else {
      ASSERT_TRUE(WaitForPicture(fading, "fading"));
    }
    switch (c.how) {
      case Break::kCtrlC:
        TypeIntoWindow({XK_Control_L, XK_c});
        break;
      case Break::kClose:
        CloseWindow();
        break;
      case Break::kSigint:
        program.Signal(SIGINT);
        break;
    }
    if (!c.closing) {
      int darkest = 255;  // the grey of the darkest picture of the fade seen from now
      const auto end = std::chrono::steady_clock::now() + 20s;
      while (!program.WaitForExit(0ms) && std::chrono::steady_clock::now() < end) {
        const auto window = x_.WaitForWindow("zarneview", 50ms);
        const Picture picture = window ? x_.Capture(*window) : Picture{};
        if (picture.width > 0) darkest = std::min<int>(darkest, picture.At(0, 0)[0]);
      }
      EXPECT_GE(darkest, 64) << "the fade went on";
    }
    EXPECT_EQ(program.WaitForExit(20s), 255) << ReadText(ErrorPath());
    EXPECT_TRUE(test_support::LayersUnder(layers.Path()).empty());
  }
}

TEST_F(WindowHost, PageUpAndTheWheelLookBackAndAnyOtherKeyReturns) {
  std::ofstream art(pack_ / "DEEP.ANS", std::ios::binary);
  for (int i = 1; i <= 100; ++i) art << "\x1b[1;33mline " << i << "\r\n";
  art.close();
  Zarneview program(pack_.Path(), {"--window", "--show", "DEEP.ANS"}, ErrorPath());
  constexpr Rgb kLightGrey{170, 170, 170};
  // The note's row: black on light grey; a cell past its first words is a grey blank.
  const auto note_shows = [&](const Picture& p) {
    return CountInCell(p, {0, 0}, 36, 25, kLightGrey) == 144;
  };
  constexpr Rgb kYellow{255, 255, 85};
  const auto last_line_shows = [&](const Picture& p) {
    return CountInCell(p, {0, 0}, 1, 24, kYellow) > 0 && !note_shows(p);  // "line 100"
  };
  ASSERT_TRUE(WaitForPicture(last_line_shows, "live")) << ReadText(ErrorPath());
  TypeIntoWindow({XK_Prior});
  EXPECT_TRUE(WaitForPicture(note_shows, "look-back")) << "PgUp showed no note";
  TypeIntoWindow({XK_Shift_L, XK_End});
  EXPECT_TRUE(WaitForPicture(last_line_shows, "live-again"));
  // A notch of the wheel up, with the pointer over the window.
  const auto window = x_.WaitForWindow("zarneview", 1s);
  ASSERT_TRUE(window);
  XWarpPointer(x_.Get(), None, *window, 0, 0, 0, 0, 100, 100);
  XTestFakeButtonEvent(x_.Get(), 4, True, 0);
  XTestFakeButtonEvent(x_.Get(), 4, False, 0);
  XSync(x_.Get(), False);
  EXPECT_TRUE(WaitForPicture(note_shows, "wheel")) << "the wheel showed no note";
  TypeIntoWindow({XK_space});  // leaves the view and ends --show
  EXPECT_EQ(program.WaitForExit(10s), 0) << ReadText(ErrorPath());
}

TEST_F(WindowHost, BlinkingTextAndTheCursorBlinkWhileTheProgramWaits) {
  // Bright yellow on blue, blinking; then plain text, after which the cursor stands at
  // column 13 of row 1 under a light grey space.
  std::ofstream(pack_ / "BLINK.ANS", std::ios::binary) << "\x1b[5;1;33;44mBLINK\x1b[0m steady";
  Zarneview program(pack_.Path(), {"--window", "--show", "BLINK.ANS"}, ErrorPath());
  constexpr Rgb kYellow{255, 255, 85};
  constexpr Rgb kLightGrey{170, 170, 170};
  const auto text_shows = [&](const Picture& p) {
    int yellow = 0;
    for (int x = 1; x <= 5; ++x) yellow += CountInCell(p, {0, 0}, x, 1, kYellow);
    return yellow > 0;
  };
  // The cursor's two scan lines 13 and 14 across the glyph's eight columns.
  const auto cursor_shows = [&](const Picture& p) {
    return CountInCell(p, {0, 0}, 13, 1, kLightGrey) == 16;
  };
  ASSERT_TRUE(WaitForPicture([&](const Picture& p) { return text_shows(p); }, "blink-on"))
      << ReadText(ErrorPath());
  // The program waits for a key all this time; the host alone makes both phases show.
  EXPECT_TRUE(WaitForPicture(
      [&](const Picture& p) {
        return !text_shows(p) && CountInCell(p, {0, 0}, 1, 1, Rgb{0, 0, 170}) == 144;
      },
      "blink-off", 10s))
      << "the blinking text never hid";
  EXPECT_TRUE(WaitForPicture(cursor_shows, "cursor-on", 10s)) << "the cursor never showed";
  EXPECT_TRUE(WaitForPicture(
      [&](const Picture& p) {
        return CountInCell(p, {0, 0}, 13, 1, kBlack) == 144;
      },
      "cursor-off", 10s))
      << "the cursor never hid";
  TypeIntoWindow({XK_space});
  EXPECT_EQ(program.WaitForExit(10s), 0) << ReadText(ErrorPath());
}

// A piece in a look of its own (its font and palette, 8-pixel letters): the window takes
// the picture's size and shows what --png writes for the piece, pixel for pixel, whenever
// the cursor is in its hidden phase (the PNG has no cursor).
TEST_F(WindowHost, APieceInItsOwnLookIsShownAsThePngHasIt) {
  for (const test_support::LookPiece& piece : test_support::LookPieces()) {
    SCOPED_TRACE(piece.file);
    fs::copy_file(fs::path(ZARNE_LOOK_PIECES) / piece.file, pack_ / piece.file);
    const test_support::Outcome png = test_support::RunBinary(
        {"--headless", "--show", piece.file, "--png", "want.png"}, pack_.Str());
    ASSERT_EQ(png.exit_code, 0) << png.err;
    const test_support::PngPicture want = test_support::ReadPngPicture(pack_.File("want.png"));
    ASSERT_EQ(want.width, piece.width);
    ASSERT_EQ(want.height, piece.height);
    Zarneview program(pack_.Path(), {"--window", "--scale", "1", "--show", piece.file},
                      ErrorPath());
    const auto same = [&](const Picture& p) {
      if (!HasSize(p, want.width, want.height)) return false;
      for (int y = 0; y < want.height; ++y) {
        for (int x = 0; x < want.width; ++x) {
          const std::uint8_t* w = &want.rgb[static_cast<std::size_t>((y * want.width + x) * 3)];
          if (p.At(x, y) != Rgb{w[0], w[1], w[2]}) return false;
        }
      }
      return true;
    };
    EXPECT_TRUE(WaitForPicture(same, "look-" + piece.file)) << ReadText(ErrorPath());
    TypeIntoWindow({XK_space});
    EXPECT_EQ(program.WaitForExit(10s), 0) << ReadText(ErrorPath());
  }
}

TEST_F(WindowHost, WithoutADisplayAFontOrGoodOptionsItEndsWithAClearMessage) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    std::string message;
  };
  const Case cases[] = {
      {{"--window"},
       {{"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"SDL_VIDEODRIVER", std::nullopt}},
       "zarneview: cannot open a window"},
      {{"--window", "--font", "/nonexistent/font.psf"}, {}, "/nonexistent/font.psf"},
      {{"--window", "--scale", "0"}, {}, "bad scale '0'"},
      {{"--window", "--scale=17"}, {}, "bad scale '17'"},
      {{"--scale", "2"}, {}, "--scale belongs to the window host"},
      {{"--headless", "--fullscreen"}, {}, "two different hosts"},
  };
  for (const Case& c : cases) {
    Zarneview program(pack_.Path(), c.args, ErrorPath(), c.environment);
    EXPECT_EQ(program.WaitForExit(10s), 2);
    EXPECT_NE(ReadText(ErrorPath()).find(c.message), std::string::npos) << ReadText(ErrorPath());
  }
  // Neither ran the program.
  EXPECT_FALSE(fs::exists(pack_ / "ZARNE.TMP"));
}

}  // namespace
