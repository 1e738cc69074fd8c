#pragma once
// Tells a program that only polls the keyboard from one that works between its polls. A
// single poll after single poll with the machine unchanged and little written between them
// is idle: after kBusyPolls of them in a row each poll may sleep kNapMicros inside, so an
// idle key loop costs little CPU, while a key that arrives ends the sleep at once. A
// program that wrote much since its last poll is working though the screen may not show
// it (a long line of colour codes), so it never naps.

#include <cstddef>
#include <cstdint>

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
  // this poll may nap. `change_count` is the machine's (Pc::ChangeCount) now.
  bool MayNap(std::uint64_t change_count, bool single_poll);

 private:
  int busy_polls_ = 0;
  std::size_t output_since_poll_ = 0;
  std::uint64_t polled_changes_ = 0;
};

}  // namespace host_common
