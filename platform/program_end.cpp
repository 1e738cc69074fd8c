#include "platform/program_end.hpp"

#include <cstdio>
#include <string_view>

#include "platform/pc.hpp"

namespace platform {
namespace {

// A stable 16-bit code of a string (FNV-1a folded), for the failing place's address.
std::uint16_t PlaceCode(std::string_view text, std::uint32_t salt) {
  std::uint32_t hash = 2166136261u ^ salt;
  for (const char c : text) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}

std::string_view FileNameOnly(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

void RaiseRunTimeError(int number, ErrorPlace where) {
  const std::string_view file = FileNameOnly(where.file);
  throw RunTimeError{number, PlaceCode(file, 0),
                     static_cast<std::uint16_t>(PlaceCode(where.function, where.line))};
}

std::string DescribeRunTimeError(int number) {
  switch (number) {
    case 2:
      return "File not found";
    case 3:
      return "Path not found";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case 100:
      return "Disk read error";
    case 101:
      return "Disk write error";
    case 102:
      return "File not assigned";
    case 103:
      return "File not open";
    case 104:
      return "File not open for input";
    case 105:
      return "File not open for output";
    case 150:
      return "Disk is write-protected";
    case 151:
      return "Unknown unit";
    case 152:
      return "Drive not ready";
    case 153:
      return "Unknown command";
    case 154:
      return "CRC error in data";
    case 156:
      return "Disk seek error";
    case 157:
      return "Unknown media type";
    case 158:
      return "Sector not found";
    case 160:
      return "Device write fault";
    case 161:
      return "Device read fault";
    case 162:
      return "Hardware failure";
    default:
      return "Error number not in the table";
  }
}

void ReportRunTimeError(Pc& pc, const RunTimeError& error) {
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(error.segment),
                static_cast<unsigned>(error.offset));
  pc.Write(std::string_view("\x1B[0m\r\n"));
  pc.WriteLine("The program ended in a run-time error.");
  pc.WriteLine("Run-time error " + std::to_string(error.number) + ": " +
               DescribeRunTimeError(error.number) + ".");
  pc.WriteLine(std::string("Error address ") + address + ".");
}

void Halt(int exit_code) { throw ProgramEnd{exit_code}; }

}  // namespace platform
