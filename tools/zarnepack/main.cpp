// zarnepack: the pack maker's command. Encrypts and decrypts the data files, lists and
// builds the info database, and checks a whole pack as the viewer would read it.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "hosts/common/layer_signals.hpp"
#include "platform/escaped_text.hpp"
#include "tools/zarnepack/artist_field.hpp"
#include "tools/zarnepack/commands.hpp"
#include "tools/zarnepack/crypt_io.hpp"
#include "tools/zarnepack/host_text.hpp"
#include "tools/zarnepack/pack_check.hpp"
#include "tools/zarnepack/records.hpp"
#include "tools/zarnepack/sauce_records.hpp"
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
    "  news [--pause CHAR] TEXT OUT\n"
    "                         a UTF-8 text with LF or CR LF line ends to the encrypted\n"
    "                         news file OUT (ZARNE.TRN): code page 437, CR LF, and \"\u2248\"\n"
    "                         (or CHAR) as the pause byte 0xF7\n"
    "  records ZARNE.DAT      the records: key, artist, description, separated by tabs\n"
    "                         (or of the ZARNE.DAT in a pack: a directory or an archive)\n"
    "  build [--sauce] DIR SOURCE.tsv\n"
    "                         writes DIR/ZARNE.DAT from SOURCE.tsv, lines of key (or file\n"
    "                         name), artist and a description of at most 46 characters,\n"
    "                         separated by tabs; every key must name a *.ZAR file in DIR.\n"
    "                         The artist is 1 Kestrel, 2 Pale Orbit, 3 Ninefold, or any\n"
    "                         name of up to 70 characters, colour codes such as \\e[1;35m\n"
    "                         included (the info panel holds 13). Empty lines and\n"
    "                         lines starting with # are skipped. --sauce: each *.ZAR file\n"
    "                         without a line gets the author and title of its SAUCE\n"
    "                         record; SOURCE.tsv may then be left out.\n"
    "  check PACK             lists what the viewer would show of PACK (a directory or an\n"
    "                         archive: ZIP, LHA, 7z, RAR, tar...) and every problem\n"
    "                         found, long names beside their short names; writes nothing\n"
    "  --help, --version\n"
    "\n"
    "Text is UTF-8 on this side and code page 437 in the pack.\n"
    "DIR/ZARNE.DAT is replaced in one step and keeps its permission bits; an archive or\n"
    "a read-only DIR is refused.\n"
    "Exit codes: 0 done (check: no problems), 1 failed (check: problems found),\n"
    "2 bad command line, or a pack that can't be written (build).\n";

// A pack that the command may not write.
struct RefusedError {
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

// The pack drive of `path` when it is a directory or an archive; null for any other file.
std::shared_ptr<platform::PackDrive> PackAt(const std::string& path) {
  std::error_code failure;
  if (std::filesystem::is_directory(path, failure)) return MountPack(path);
  try {
    return std::make_shared<platform::PackDrive>(path);
  } catch (const platform::PackError&) {
    return nullptr;  // a file of its own, such as ZARNE.DAT
  } catch (const std::runtime_error& error) {
    throw ToolError(error.what());
  }
}

int Records(const std::vector<std::string>& args) {
  RequireArguments(args, 1, "ZARNE.DAT");
  Database database;
  if (const std::shared_ptr<platform::PackDrive> drive = PackAt(args[1])) {
    ToolMachine machine(drive);
    machine.Run(args[1], [&] { database = ReadDatabase(machine.Pc(), "ZARNE.DAT"); });
  } else {
    const HostFile file = HostFileOf(args[1]);
    ToolMachine machine(file.directory);
    machine.Run(args[1], [&] { database = ReadDatabase(machine.Pc(), file.dos_name); });
  }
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

// Warns of a name longer than the info panel's artist field.
void WarnOfLongArtist(const packdata::InfoRecord& record) {
  const std::size_t visible = VisibleLength(record.Artist);
  if (visible <= kArtistPanelWidth) return;
  std::cerr << "zarnepack: warning: '" << Printable(record.Key) << "': the artist has "
            << visible << " characters; the info panel's field holds " << kArtistPanelWidth
            << " and the rest runs over its bracket\n";
}

// Records for the *.ZAR files that the source gives no line, from their SAUCE records.
std::vector<packdata::InfoRecord> SauceRecords(ToolMachine& machine,
                                               const std::vector<SourceRecord>& source) {
  std::vector<std::string> keys_given;
  for (const SourceRecord& line : source) keys_given.push_back(line.record.Key.Str());
  SauceFill fill;
  machine.Run(machine.Directory(), [&] { fill = RecordsFromSauce(machine.Pc(), keys_given); });
  for (const std::string& warning : fill.warnings) {
    std::cerr << "zarnepack: warning: " << warning << "\n";
  }
  return fill.records;
}

int Build(std::vector<std::string> args) {
  const auto sauce_option = std::find(args.begin(), args.end(), "--sauce");
  const bool use_sauce = sauce_option != args.end();
  if (use_sauce) args.erase(sauce_option);
  if (use_sauce && args.size() == 2) {
    RequireArguments(args, 1, "DIR and maybe SOURCE.tsv");
  } else {
    RequireArguments(args, 2, use_sauce ? "DIR and maybe SOURCE.tsv" : "DIR and SOURCE.tsv");
  }
  const std::string& directory = args[1];
  const std::shared_ptr<platform::PackDrive> drive = MountPack(directory);
  if (const std::string why = drive->WhyNotWritable(); !why.empty()) {
    throw RefusedError{"build writes ZARNE.DAT into the pack, but '" + directory + "' " + why};
  }
  const std::vector<SourceRecord> source =
      args.size() > 2 ? ParseSource(ReadHostText(args[2]), args[2]) : std::vector<SourceRecord>{};
  // The work is done in the drive's private layer; the new database goes into the pack
  // in one step at the end.
  ToolMachine machine(drive);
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
  if (use_sauce) {
    const std::vector<packdata::InfoRecord> from_sauce = SauceRecords(machine, source);
    records.insert(records.end(), from_sauce.begin(), from_sauce.end());
  }
  for (const packdata::InfoRecord& record : records) WarnOfLongArtist(record);
  for (const std::string& key : zar_keys) {
    const bool has_record =
        std::any_of(records.begin(), records.end(),
                    [&](const packdata::InfoRecord& record) { return record.Key == key; });
    if (!has_record) {
      std::cerr << "zarnepack: warning: '" << Printable(key) << "' has no record\n";
    }
  }
  machine.Run(directory + "/ZARNE.DAT", [&] { WriteDatabase(machine.Pc(), records); });
  try {
    drive->CommitFile("ZARNE.DAT");
  } catch (const platform::PackError& error) {
    throw ToolError(error.what());
  }
  std::cerr << "zarnepack: wrote " << records.size() << " records to "
            << platform::EscapedText(directory) << "/ZARNE.DAT\n";
  return kExitOk;
}

int Check(const std::vector<std::string>& args) {
  RequireArguments(args, 1, "PACK");
  const CheckReport report = CheckPack(args[1]);
  std::cout << "Pack in " << platform::EscapedText(args[1]) << "\n" << report.listing;
  if (!report.warnings.empty()) {
    std::cout << report.warnings.size()
              << (report.warnings.size() == 1 ? " warning:\n" : " warnings:\n");
    for (const std::string& warning : report.warnings) std::cout << "  - " << warning << "\n";
  }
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
  if (command == "--version") {
    std::cout << "zarnepack " ZARNE_VERSION "\n";
    return kExitOk;
  }
  if (command == "encrypt") return Transcode(args, Direction::kEncrypt);
  if (command == "decrypt") return Transcode(args, Direction::kDecrypt);
  if (command == "news") return NewsCommand(args);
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
  // A signal that ends the command removes its private layers and a build's new file.
  host_common::RemoveLayerOnEndingSignals(false);
  try {
    return zarnepack::Dispatch(args);
  } catch (const zarnepack::UsageError& error) {
    std::cerr << "zarnepack: " << platform::EscapedText(error.message)
              << "\nTry 'zarnepack --help'.\n";
    return zarnepack::kExitUsage;
  } catch (const zarnepack::RefusedError& error) {
    std::cerr << "zarnepack: " << platform::EscapedText(error.message) << "\n";
    return zarnepack::kExitUsage;
  } catch (const zarnepack::ToolError& error) {
    std::cerr << "zarnepack: " << platform::EscapedText(error.what()) << "\n";
    return zarnepack::kExitFailed;
  }
}
