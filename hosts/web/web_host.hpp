#pragma once
// The web host: the stand-in PC shown on a page's canvas, on the core of the real-screen
// hosts, with the page's keys. Its waits give the page back to the browser (the program's
// stack is put aside until a key event or the wait's end), so a program waiting for keys
// costs no CPU. The picture is the VGA's, with the blink and cursor phases of the moment.
// A key script (the headless host's tokens) can be typed as the page starts: its tokens
// are taken as the headless host takes them, at a poll of an empty keyboard at least a
// typing gap after the previous one, and a snap puts the picture that --png would write
// on the canvas for the page's watcher.

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/screen_host.hpp"
#include "hosts/headless/key_script.hpp"
#include "picture/screen_frame.hpp"

namespace web {

struct Options {
  std::string font_path;
  std::string key_script;  // the headless host's tokens; empty for none
  picture::BlinkChoice blink;
  // After the program ends normally, wait for one key before the run ends (a show).
  bool wait_for_key_at_end = false;
};

// Runs `program` on a new machine in the current directory, shown on the page. The exit
// code 2 with a message when the font or the key script is bad.
host_common::ScreenRunResult Run(const Options& options, const platform::ProgramFn& program);

class WebHost final : public host_common::ScreenHost {
 public:
  static constexpr std::uint64_t kIdleNapMicros = 100'000;

  WebHost(const picture::VgaFont& font, picture::BlinkChoice blink,
          std::vector<headless::ScriptToken> script);

 private:
  bool Draw(const platform::Pc& pc, std::uint64_t now_micros) override;
  void TakeInput(std::uint64_t now_micros, host_common::KeyQueue& keys) override;
  void WaitForInput(std::uint64_t now_micros, std::uint64_t wake_micros) override;
  // The page's keys reach the inbox whenever the browser has the page (at every wait), so
  // a break check's look needs no turn of its own; nor is it a poll of the keyboard, at
  // which alone a script's token is taken.
  void LookForInput(std::uint64_t /*now_micros*/) override {}
  bool LookChanged(std::uint64_t now_micros) const override;
  std::uint64_t NextLookChangeMicros(std::uint64_t now_micros) const override;
  // Every wake of a page's wait puts the program's stack back, so an idle key loop naps
  // longer than in a terminal; a key event ends the nap at once all the same.
  std::uint64_t IdleNapMicros() const override { return kIdleNapMicros; }

  picture::FrameLook LookOf(const platform::Pc& pc, std::uint64_t now_micros) const;
  bool ScriptLeft() const { return next_token_ < script_.size(); }
  std::uint64_t NextTokenDueMicros() const;
  void TakeScriptToken(std::uint64_t now_micros, host_common::KeyQueue& keys);
  void Snap(const platform::Pc& pc);
  // Shows image_ on the canvas: the rows that differ from the picture shown before.
  void Show();

  const picture::VgaFont& font_;
  picture::BlinkChoice blink_;
  std::vector<headless::ScriptToken> script_;
  std::size_t next_token_ = 0;
  std::uint64_t last_token_micros_ = 0;
  std::uint64_t last_yield_micros_ = 0;
  bool polled_ = false;  // the program polls the keyboard: the next input may take a token
  picture::FrameLook shown_look_{};
  picture::RgbImage image_{};
  picture::RgbImage shown_{};  // what the canvas holds; empty before the first picture
};

}  // namespace web
