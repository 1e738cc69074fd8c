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
#include "madepack/made_pack.hpp"
#include "madepack/panel_texts.hpp"
#include "packdata/pack_files.hpp"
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
    "  build [--sauce [--long-artists]] [--no-news] DIR SOURCE.tsv\n"
    "                         writes DIR/ZARNE.DAT from SOURCE.tsv, lines of key (or file\n"
    "                         name), artist and a description of at most 46 characters,\n"
    "                         separated by tabs; every key must name a *.ZAR file in DIR.\n"
    "                         The artist is 1 Kestrel, 2 Pale Orbit, 3 Ninefold, or any\n"
    "                         name of up to 70 characters, colour codes such as \\e[1;35m\n"
    "                         included (the info panel holds 13). Empty lines and\n"
    "                         lines starting with # are skipped. --sauce: each file of the\n"
    "                         ten groups without a line gets the author (and group) and\n"
    "                         title of its SAUCE record, cut to the panel's 13 and 46\n"
    "                         characters (--long-artists: artists kept whole); SOURCE.tsv\n"
    "                         may then be left out. A DIR without ZARNE.TRN also gets one:\n"
    "                         a news line naming the pack, its pieces and the text of its\n"
    "                         FILE_ID.DIZ (--no-news: none)\n"
    "  check PACK             lists what the viewer would show of PACK (a directory or an\n"
    "                         archive: ZIP, LHA, 7z, RAR, tar...) and every problem\n"
    "                         found, long names beside their short names, each file's\n"
    "                         format, SAUCE flags and conversion; for art as\n"
    "                         found (neither ZARNE.DAT nor ZARNE.TRN), the pack the viewer\n"
    "                         makes of it on the fly. Writes nothing\n"
    "  --help, --version\n"
    "\n"
    "Text is UTF-8 on this side and code page 437 in the pack.\n"
    "DIR/ZARNE.DAT is replaced in one step and keeps its permission bits (a new\n"
    "ZARNE.TRN too); an archive or a read-only DIR is refused.\n"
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
  if (source_path && target_path && SameHostFile(*source_path, *target_path)) {
    throw ToolError("the output is the input file; give another name");
  }
}

enum class Direction : std::uint8_t { kEncrypt, kDecrypt };

int Transcode(const std::vector<std::string>& args, Direction direction) {
  RequireArguments(args, 2,
                   direction == Direction::kEncrypt ? "PLAIN and OUT" : "ENCRYPTED and OUT");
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
  const std::size_t visible = madepack::VisibleLength(record.Artist);
  if (visible <= madepack::kArtistPanelWidth) return;
  std::cerr << "zarnepack: warning: '" << Printable(record.Key) << "': the artist has " << visible
            << " characters; the info panel's field holds " << madepack::kArtistPanelWidth
            << " and the rest runs over its bracket\n";
}

// Records for the files of the ten groups that the source gives no line, from their SAUCE
// records.
std::vector<packdata::InfoRecord> SauceRecords(ToolMachine& machine,
                                               const std::vector<SourceRecord>& source,
                                               std::size_t artist_width) {
  std::vector<std::string> keys_given;
  for (const SourceRecord& line : source) keys_given.push_back(line.record.Key.Str());
  SauceFill fill;
  machine.Run(machine.Directory(),
              [&] { fill = RecordsFromSauce(machine.Pc(), keys_given, artist_width); });
  for (const std::string& warning : fill.warnings) {
    std::cerr << "zarnepack: warning: " << warning << "\n";
  }
  return fill.records;
}

// Takes `option` out of `args`; whether it was there.
bool TakeOption(std::vector<std::string>& args, std::string_view option) {
  const auto found = std::find(args.begin(), args.end(), option);
  if (found == args.end()) return false;
  args.erase(found);
  return true;
}

void Commit(platform::PackDrive& drive, std::string_view dos_name) {
  try {
    drive.CommitFile(dos_name);
  } catch (const platform::PackError& error) {
    throw ToolError(error.what());
  }
}

// A news file for a pack that has none, in the style of a made pack's: the pack's name,
// how many pieces it holds and its description file's text.
void WriteNews(ToolMachine& machine, platform::PackDrive& drive, const std::string& directory) {
  std::size_t pieces = 0;
  machine.Run(directory, [&] { pieces = GroupFileCount(machine.Pc()); });
  const madepack::PackNews news =
      madepack::NewsOfDrive(drive, madepack::PackNameOf(directory), pieces);
  const std::span<const std::uint8_t> plain(reinterpret_cast<const std::uint8_t*>(news.text.data()),
                                            news.text.size());
  machine.Run(directory + "/ZARNE.TRN",
              [&] { WriteEncrypted(machine.Pc(), packdata::kNewsName, plain); });
  Commit(drive, packdata::kNewsName);
  std::cerr << "zarnepack: wrote the news line to " << platform::EscapedText(directory)
            << "/ZARNE.TRN"
            << (news.description_file.empty()
                    ? std::string(" (no FILE_ID.DIZ or other description found)")
                    : " (with the text of " + QuotedHostName(news.description_file) + ")")
            << "\n";
}

int Build(std::vector<std::string> args) {
  const bool use_sauce = TakeOption(args, "--sauce");
  const bool long_artists = TakeOption(args, "--long-artists");
  const bool no_news = TakeOption(args, "--no-news");
  if (long_artists && !use_sauce) throw UsageError{"--long-artists goes with --sauce"};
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
  // The work is done in the drive's private layer; the new files go into the pack in one
  // step each at the end.
  ToolMachine machine(drive);
  std::vector<std::string> zar_keys;
  machine.Run(directory, [&] { zar_keys = ZarKeys(machine.Pc()); });
  const bool has_news = drive->Lookup(packdata::kNewsName) != nullptr;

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
    const std::size_t artist_width = long_artists
                                         ? decltype(packdata::InfoRecord::Artist)::kCapacity
                                         : madepack::kArtistPanelWidth;
    const std::vector<packdata::InfoRecord> from_sauce =
        SauceRecords(machine, source, artist_width);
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
  Commit(*drive, packdata::kDatabaseName);
  std::cerr << "zarnepack: wrote " << records.size() << " records to "
            << platform::EscapedText(directory) << "/ZARNE.DAT\n";
  if (!has_news && !no_news) WriteNews(machine, *drive, directory);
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
  // A signal that ends the command (a Ctrl-C in a long check) removes its private layers
  // and a build's new file at once.
  host_common::RemoveLayerOnEndingSignals(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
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
