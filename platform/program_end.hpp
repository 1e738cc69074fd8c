#pragma once
// The ways a program ends at once: its own stops, Ctrl-Break, run-time errors and the
// headless host's end of script. Each is thrown from where it happens and caught by
// RunProgram, so that none of the program's shutdown steps run on the way out.

#include <cstdint>
#include <string>

namespace platform {

// Exit codes of the machine.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitRunTimeError = 3;  // the DOS original ended with 0 here
inline constexpr int kExitCtrlBreak = 255;
inline constexpr int kExitScriptEnded = 124;  // headless host only

// An end with an exit code, after whatever the program already wrote.
struct ProgramEnd {
  int exit_code = kExitNormal;
};

// A run-time error: a DOS error number (2 file not found, 5 access denied, ...) or a
// run-time error number (100 disk read error, 101 disk write error, 103 file not open, ...),
// and the failing place as a segment:offset pair derived from the source location, stable
// for a given build.
struct RunTimeError {
  int number = 0;
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// Where a run-time error was raised, taken at the call by default arguments. The compiler
// builtins serve on every compiler the project builds with (std::source_location does not
// with clang and the system's C++ library).
struct ErrorPlace {
  const char* file = __builtin_FILE();
  const char* function = __builtin_FUNCTION();
  unsigned line = __builtin_LINE();
};

[[noreturn]] void RaiseRunTimeError(int number, ErrorPlace where = {});

// Run-time error numbers used by the platform.
namespace error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kDiskRead = 100;
inline constexpr int kDiskWrite = 101;
inline constexpr int kFileNotAssigned = 102;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kNotOpenForInput = 104;
inline constexpr int kNotOpenForOutput = 105;
inline constexpr int kCriticalBase = 150;  // 150 + n for critical error n
inline constexpr int kWriteProtected = 150;
inline constexpr int kDriveNotReady = 152;
inline constexpr int kHardwareFailure = 162;
}  // namespace error

// The one-line interpretation of a run-time error number, or a line saying that the
// number is unknown.
std::string DescribeRunTimeError(int number);

}  // namespace platform
