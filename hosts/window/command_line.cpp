#include "hosts/window/command_line.hpp"

#include "hosts/window/window_host.hpp"

namespace window {
namespace {

// 1..16, or 0 for anything else.
int ParseScale(std::string_view value) {
  if (value.empty() || value.size() > 2) return 0;
  int scale = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return 0;
    scale = scale * 10 + (c - '0');
  }
  return scale <= 16 ? scale : 0;
}

class WindowChoice final : public host_common::HostChoice {
 public:
  std::string_view Flag() const override { return "--window"; }
  bool HandlesInterrupts() const override { return true; }

  bool TakeOption(host_common::OptionReader& reader) override {
    if (reader.Arg() == "--window") {
      chosen_ = true;
    } else if (reader.Arg() == "--fullscreen") {
      chosen_ = true;
      options_.window.fullscreen = true;
    } else if (reader.Is("--scale")) {
      if (const auto value = reader.Value("--scale")) {
        options_.window.scale = ParseScale(*value);
        if (options_.window.scale == 0) {
          reader.Fail("bad scale '" + *value + "' (a whole number 1 to 16)");
        }
      }
    } else {
      return false;
    }
    return true;
  }

  bool Chosen() const override { return chosen_; }

  std::string Misuse() const override {
    if (options_.window.scale != 0) return "--scale belongs to the window host: add --window";
    return {};
  }

  std::string Usage() const override {
    return "  --window          show the screen in a window (SDL2) instead of the terminal;\n"
           "                    Alt+Enter switches full screen on and off\n"
           "  --fullscreen      the window host, started in full screen\n"
           "  --scale N         window: scale the 720x400 screen by N (1-16; default the\n"
           "                    largest that fits the display)\n";
  }

  int Run(const host_common::RunRequest& request, const platform::ProgramFn& program) override {
    Options options = options_;
    options.blink = request.picture.blink;
    options.font_path = request.picture.font_path;
    options.wait_for_key_at_end = request.wait_for_key_at_end;
    return window::Run(options, program);
  }

 private:
  bool chosen_ = false;
  Options options_;
};

}  // namespace

std::unique_ptr<host_common::HostChoice> MakeHostChoice() {
  return std::make_unique<WindowChoice>();
}

}  // namespace window
