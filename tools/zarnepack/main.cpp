// zarnepack: the pack maker's command. Encrypts and decrypts the data files, lists and
// builds the info database, and checks a whole pack as the viewer would read it.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/escaped_text.hpp"
#include "tools/zarnepack/crypt_io.hpp"
#include "tools/zarnepack/pack_check.hpp"
#include "tools/zarnepack/records.hpp"
#include "tools/zarnepack/tool_machine.hpp"

namespace zarnepack {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // a failed command, or problems found by check
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "Usage: zarnepack COMMAND ARGUMENTS\n"
    "\n"
    "Commands:\n"
    "  encrypt PLAIN OUT      PLAIN (any file) to OUT in the data files' encrypted layout,\n"
    "                         with a fresh table (makes the news text ZARNE.TRN)\n"
    "  decrypt ENCRYPTED OUT  an encrypted file back to its plain bytes\n"
    "  records ZARNE.DAT      the records: key, artist, description, separated by tabs\n"
    "  build DIR SOURCE.tsv   writes DIR/ZARNE.DAT from SOURCE.tsv, lines of key (or file\n"
    "                         name), artist (1 Kestrel, 2 Pale Orbit, 3 Ninefold) and a\n"
    "                         description of at most 46 characters, separated by tabs;\n"
    "                         every key must name a *.ZAR file in DIR. Empty lines and\n"
    "                         lines starting with # are skipped.\n"
    "  check DIR              lists what the viewer would show of the pack in DIR and\n"
    "                         every problem found; writes nothing\n"
    "\n"
    "Text is UTF-8 on this side and code page 437 in the pack.\n"
    "Exit codes: 0 done (check: no problems), 1 failed (check: problems found),\n"
    "2 bad command line.\n";

struct UsageError {
  std::string message;
};

void RequireArguments(const std::vector<std::string>& args, std::size_t count,
                      std::string_view names) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].size() > 1 && args[i][0] == '-') {
      throw UsageError{"unknown option '" + args[i] + "'"};
    }
  }
  if (args.size() != count + 1) {
    throw UsageError{args[0] + " takes " + std::string(names)};
  }
}

void RequireDirectory(const std::string& path) {
  std::error_code failure;
  if (!std::filesystem::is_directory(path, failure)) {
    throw ToolError("'" + path + "' is not a directory");
  }
}

// Refuses to write a file over the one it reads.
void RequireDifferent(ToolMachine& from, const HostFile& source, ToolMachine& to,
                      const HostFile& target) {
  const auto source_path = from.Pc().Dos().Find(source.dos_name);
  const auto target_path = to.Pc().Dos().Find(target.dos_name);
  std::error_code failure;
  if (source_path && target_path &&
      std::filesystem::equivalent(*source_path, *target_path, failure)) {
    throw ToolError("the output is the input file; give another name");
  }
}

enum class Direction : std::uint8_t { kEncrypt, kDecrypt };

int Transcode(const std::vector<std::string>& args, Direction direction) {
  RequireArguments(args, 2, direction == Direction::kEncrypt ? "PLAIN and OUT"
                                                             : "ENCRYPTED and OUT");
  const HostFile source = HostFileOf(args[1]);
  const HostFile target = HostFileOf(args[2]);
  ToolMachine from(source.directory);
  ToolMachine to(target.directory);
  RequireDifferent(from, source, to, target);
  from.Run(args[1], [&] {
    to.Run(args[2], [&] {
      if (direction == Direction::kEncrypt) {
        EncryptAnyFile(from.Pc(), source.dos_name, to.Pc(), target.dos_name);
      } else {
        DecryptAnyFile(from.Pc(), source.dos_name, to.Pc(), target.dos_name);
      }
    });
  });
  return kExitOk;
}

int Records(const std::vector<std::string>& args) {
  RequireArguments(args, 1, "ZARNE.DAT");
  const HostFile file = HostFileOf(args[1]);
  ToolMachine machine(file.directory);
  Database database;
  machine.Run(args[1], [&] { database = ReadDatabase(machine.Pc(), file.dos_name); });
  for (const packdata::InfoRecord& record : database.records) {
    std::cout << RecordLine(record) << '\n';
  }
  if (database.stray_bytes != 0) {
    std::cerr << "zarnepack: " << platform::EscapedText(args[1]) << " ends in "
              << database.stray_bytes << " bytes that are no whole record\n";
    return kExitFailed;
  }
  return kExitOk;
}

std::string ReadHostText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError("'" + path + "' can't be read");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ToolError("'" + path + "' can't be read");
  return text.str();
}

int Build(const std::vector<std::string>& args) {
  RequireArguments(args, 2, "DIR and SOURCE.tsv");
  const std::string& directory = args[1];
  RequireDirectory(directory);
  const std::vector<SourceRecord> source = ParseSource(ReadHostText(args[2]), args[2]);
  ToolMachine machine(directory);
  std::vector<std::string> zar_keys;
  machine.Run(directory, [&] { zar_keys = ZarKeys(machine.Pc()); });

  std::vector<packdata::InfoRecord> records;
  for (const SourceRecord& line : source) {
    const std::string key = line.record.Key.Str();
    if (std::find(zar_keys.begin(), zar_keys.end(), key) == zar_keys.end()) {
      throw ToolError(args[2] + ":" + std::to_string(line.line_number) + ": the key '" +
                      Printable(key) + "' names no *.ZAR file in " + directory);
    }
    records.push_back(line.record);
  }
  for (const std::string& key : zar_keys) {
    const bool has_record = std::any_of(source.begin(), source.end(), [&](const SourceRecord& s) {
      return s.record.Key == key;
    });
    if (!has_record) {
      std::cerr << "zarnepack: warning: '" << Printable(key) << "' has no record\n";
    }
  }
  machine.Run(directory + "/ZARNE.DAT", [&] { WriteDatabase(machine.Pc(), records); });
  std::cerr << "zarnepack: wrote " << records.size() << " records to "
            << platform::EscapedText(directory) << "/ZARNE.DAT\n";
  return kExitOk;
}

int Check(const std::vector<std::string>& args) {
  RequireArguments(args, 1, "DIR");
  RequireDirectory(args[1]);
  const CheckReport report = CheckPack(args[1]);
  std::cout << "Pack in " << platform::EscapedText(args[1]) << "\n" << report.listing;
  if (report.problems.empty()) {
    std::cout << "No problems found.\n";
    return kExitOk;
  }
  std::cout << report.problems.size()
            << (report.problems.size() == 1 ? " problem:\n" : " problems:\n");
  for (const std::string& problem : report.problems) std::cout << "  - " << problem << "\n";
  return kExitFailed;
}

int Dispatch(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError{"no command given"};
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return kExitOk;
  }
  if (command == "encrypt") return Transcode(args, Direction::kEncrypt);
  if (command == "decrypt") return Transcode(args, Direction::kDecrypt);
  if (command == "records") return Records(args);
  if (command == "build") return Build(args);
  if (command == "check") return Check(args);
  throw UsageError{"unknown command '" + command + "'"};
}

}  // namespace
}  // namespace zarnepack

// Names zarnepack did not make (paths, a pack's host names, messages that quote them) are
// printed through platform::EscapedText, so that no control code reaches the terminal.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return zarnepack::Dispatch(args);
  } catch (const zarnepack::UsageError& error) {
    std::cerr << "zarnepack: " << platform::EscapedText(error.message)
              << "\nTry 'zarnepack --help'.\n";
    return zarnepack::kExitUsage;
  } catch (const zarnepack::ToolError& error) {
    std::cerr << "zarnepack: " << platform::EscapedText(error.what()) << "\n";
    return zarnepack::kExitFailed;
  }
}
