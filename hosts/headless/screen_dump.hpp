#pragma once
// The headless host's screen dump: one block of 52 lines describing the machine state.
//
//   === t=<virtual ms> cursor=<x>,<y> cursor-visible=<yes|no> palette=<saved|black|white|other>
//   <25 rows of 80 characters, code page 437 as Unicode, bytes 0 and 255 as a space>
//   --- attributes
//   <25 rows of 160 upper-case hexadecimal digits, the attribute byte of each cell>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc.hpp"
#include "platform/vga.hpp"

namespace headless {

// "saved" for the standard palette of power-on, "black" for all 0, "white" for all 63,
// else "other".
std::string_view PaletteName(const platform::DacTable& dac);

// The dump block of the machine as it stands at `now_micros`, ending in a line end.
std::string FormatDump(const platform::Pc& pc, std::uint64_t now_micros);
// The same with the cells and the cursor as the host shows them (a view looked back at).
std::string FormatDump(const platform::Pc& pc, const platform::ScreenBuffer& shown,
                       bool cursor_visible, std::uint64_t now_micros);

// Where dumps go: a file opened for appending, or standard output. Every failure is kept
// as a message naming the file.
class DumpFile {
 public:
  // An empty path means standard output.
  explicit DumpFile(std::string path);
  ~DumpFile();
  DumpFile(const DumpFile&) = delete;
  DumpFile& operator=(const DumpFile&) = delete;

  // False (and Error() set) when the file can't be opened for appending.
  bool Open();
  // Appends the whole text; false (and Error() set) when it can't be written.
  bool Append(std::string_view text);
  const std::string& Error() const { return error_; }

 private:
  void SetError(std::string_view what, int errno_value);

  std::string path_;
  int fd_ = -1;
  bool owns_fd_ = false;
  std::string error_;
};

}  // namespace headless
