#include "main/host_table.hpp"

#include <cstdio>

#include "hosts/headless/command_line.hpp"
#include "hosts/terminal/command_line.hpp"
#ifdef ZARNE_HAVE_SDL2
#include "hosts/window/command_line.hpp"
#endif

namespace zarne_main {
namespace {

#ifndef ZARNE_HAVE_SDL2
// A build without SDL's headers has no window host: its options say so.
class NoWindowChoice final : public host_common::HostChoice {
 public:
  std::string_view Flag() const override { return "--window"; }
  bool TakeOption(host_common::OptionReader& reader) override {
    if (reader.Is("--scale")) {
      reader.Value("--scale");
      return true;
    }
    if (reader.Arg() != "--window" && reader.Arg() != "--fullscreen") return false;
    asked_ = reader.Arg();
    return true;
  }
  bool Chosen() const override { return !asked_.empty(); }
  std::string Usage() const override { return {}; }
  int Run(const host_common::RunRequest&, const platform::ProgramFn&) override {
    std::fprintf(stderr, "zarneview: %s needs SDL2, which this build lacks\n", asked_.c_str());
    return 2;
  }

 private:
  std::string asked_;
};

std::unique_ptr<host_common::HostChoice> MakeNoWindowChoice() {
  return std::make_unique<NoWindowChoice>();
}
#endif

using MakeChoice = std::unique_ptr<host_common::HostChoice> (*)();

// The row without a flag (the terminal) runs when the command line chooses no other.
constexpr MakeChoice kHostTable[] = {
    headless::MakeHostChoice,
#ifdef ZARNE_HAVE_SDL2
    window::MakeHostChoice,
#else
    MakeNoWindowChoice,
#endif
    terminal::MakeHostChoice,
};

}  // namespace

std::vector<std::unique_ptr<host_common::HostChoice>> MakeHostTable() {
  std::vector<std::unique_ptr<host_common::HostChoice>> hosts;
  for (const MakeChoice make : kHostTable) hosts.push_back(make());
  return hosts;
}

}  // namespace zarne_main
