#pragma once
// Tells a program that only polls the keyboard from one that works between its polls. A
// single poll after single poll with the machine unchanged and little written between them
// is idle: after kBusyPolls of them in a row each poll may sleep kNapMicros inside, so an
// idle key loop costs little CPU, while a key that arrives ends the sleep at once. A
// program that wrote much since its last poll is working though the screen may not show
// it (a long line of colour codes), so it never naps.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/pc.hpp"

namespace host_common {

class IdlePolls {
 public:
  static constexpr int kBusyPolls = 100;
  static constexpr std::uint64_t kNapMicros = 3000;
  static constexpr std::size_t kBusyOutputBytes = 1024;

  void NoteOutput(std::size_t bytes) { output_since_poll_ += bytes; }
  // A wait that takes time, or a key: the run of idle polls ends.
  void Reset() { busy_polls_ = 0; }
  // At the start of a keyboard poll (a single one, or a wait until a deadline): whether
  // this poll may nap. `pc` is the machine last shown, if any.
  bool MayNap(const platform::Pc* pc, bool single_poll);

 private:
  // Whether the machine changed since the last single poll; remembers it as it is now.
  bool StateChanged(const platform::Pc& pc);

  int busy_polls_ = 0;
  std::size_t output_since_poll_ = 0;
  std::array<std::uint8_t, platform::kScreenBytes> polled_screen_{};
  platform::DacTable polled_dac_{};
  platform::CursorPosition polled_cursor_{};
};

}  // namespace host_common
