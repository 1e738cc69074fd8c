#include "main/pack_session.hpp"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "hosts/common/layer_signals.hpp"
#include "madepack/console_content.hpp"
#include "madepack/made_pack.hpp"
#include "platform/escaped_text.hpp"
#include "platform/pack_drive.hpp"
#include "platform/program_end.hpp"

namespace zarne_main {
namespace {

constexpr int kExitBadPack = 2;
constexpr int kExitCommitFailed = 3;
constexpr int kExitMissingDataFile = 1;
constexpr const char* kDatabaseName = "ZARNE.DAT";

// A message on standard error. The pack's path and the names it quotes come from outside,
// so the message is escaped: no control code in it reaches the terminal.
void PrintMessage(const std::string& message) {
  std::fprintf(stderr, "zarneview: %s\n", platform::EscapedText(message).c_str());
}

// Unmounts and removes the layer however the run ends.
struct Mounted {
  explicit Mounted(std::shared_ptr<platform::PackDrive> drive) : drive_(std::move(drive)) {
    platform::MountCurrentDrive(drive_);
  }
  ~Mounted() { platform::MountCurrentDrive(nullptr); }
  Mounted(const Mounted&) = delete;
  Mounted& operator=(const Mounted&) = delete;
  std::shared_ptr<platform::PackDrive> drive_;
};

}  // namespace

int RunOnPack(const PackRun& run, const std::function<int()>& run_host) {
  host_common::RemoveLayerOnEndingSignals(false);
  std::shared_ptr<platform::PackDrive> drive = run.opened;
  if (drive == nullptr) {
    try {
      drive = std::make_shared<platform::PackDrive>(run.pack_path);
    } catch (const std::runtime_error& error) {  // PackError, or no private layer
      PrintMessage(error.what());
      return kExitBadPack;
    } catch (const platform::ProgramEnd& end) {  // a break while the archive was listed
      return end.exit_code;
    }
  }
  for (const std::string& note : drive->LayerNotes()) {  // their names escaped already
    std::fprintf(stderr, "zarneview: %s\n", note.c_str());
  }
  if (run.window_host) host_common::HandOverIntAndTerm();
  const bool art_as_found = madepack::IsArtAsFound(*drive);
  if (run.assign_mode) {
    std::string why = drive->WhyNotWritable();
    if (why.empty() && art_as_found) {
      why =
          "holds neither ZARNE.DAT nor ZARNE.TRN: it is art as found, which the viewer "
          "shows as a pack made on the fly; give it a news file first ('zarnepack build' "
          "writes one)";
    }
    if (!why.empty()) {
      PrintMessage("the assign mode writes the pack's ZARNE.DAT, but '" + run.pack_path + "' " +
                   why);
      return kExitBadPack;
    }
  }
  // Files in the scene formats reach the program as streams its console draws.
  std::shared_ptr<madepack::ConversionNotes> notes;
  if (!run.assign_mode) {
    try {
      notes = art_as_found
                  ? madepack::LayMadePack(*drive, madepack::PackNameOf(run.pack_path)).notes
                  : madepack::ConvertGroupFiles(*drive);
    } catch (const platform::PackError& error) {
      PrintMessage(error.what());
      return kExitBadPack;
    } catch (const platform::ProgramEnd& end) {  // a break while the archive was read
      return end.exit_code;
    }
  }
  const Mounted mounted(drive);
  const int exit_code = run_host();
  for (const std::string& note : notes ? notes->Lines() : std::vector<std::string>{}) {
    std::fprintf(stderr, "zarneview: %s\n", platform::EscapedText(note).c_str());
  }
  if (!drive->Failure().empty()) {
    PrintMessage(drive->Failure());
    return kExitBadPack;
  }
  if (run.assign_mode && exit_code == 0) {
    try {
      drive->CommitFile(kDatabaseName);
    } catch (const platform::PackError& error) {
      PrintMessage(error.what());
      return kExitCommitFailed;
    }
  }
  if (!run.assign_mode && exit_code == kExitMissingDataFile &&
      drive->Lookup(kDatabaseName) == nullptr) {
    // zarnepack builds into a directory only: an archive's files must be unpacked first.
    const std::string build_target = drive->IsArchive() ? "DIR" : run.pack_path;
    PrintMessage("'" + run.pack_path + "' holds no ZARNE.DAT: make one with " +
                 (drive->IsArchive() ? "its files unpacked and " : "") + "'zarnepack build " +
                 build_target + " SOURCE.tsv', or draw a single file with 'zarneview --show FILE'");
  }
  return exit_code;
}

}  // namespace zarne_main
