/*
 * Plans a --show run completely before the host starts, then reports on it after the host has
 * returned. ShowPlan turns names into closures that draw later, and collects messages for names
 * that lead to nothing; RunShows passes the closures to the host through a callback. The closures
 * share one ConversionNotes, filled while they draw and printed afterwards. Skips found during the
 * run and drive failures must be added before TellSkipped, which prints the messages and decides
 * whether the exit code changes.
 */
#include "main/show_session.hpp"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "artformats/art_file_kinds.hpp"
#include "hosts/common/layer_signals.hpp"
#include "hosts/common/show_sequence.hpp"
#include "main/command_path.hpp"
#include "main/piece_show.hpp"
#include "platform/directory_search.hpp"
#include "platform/escaped_text.hpp"
#include "platform/pack_drive.hpp"
#include "platform/program_end.hpp"
#include "platform/show_file.hpp"

namespace zarne_main {
namespace {

// Also the code for a pack that can't be opened and for a run with nothing left to show.
constexpr int kExitSkipped = 2;

using DrivePtr = std::shared_ptr<platform::PackDrive>;

bool IsFolder(const platform::DriveEntry& entry) {
  return (entry.attributes & platform::attribute::kDirectory) != 0;
}

using NotesPtr = std::shared_ptr<madepack::ConversionNotes>;

host_common::Show EntryShow(const DrivePtr& drive, const platform::DriveEntry& entry,
                            const NotesPtr& notes) {
  // The closure owns a share of the drive and a copy of the entry, so it outlives the caller's
  // pointer or loop variable. ReadableEntry is called only when this show's turn comes, not during
  // planning.
  return {drive->PackPath() + "/" + entry.host_name, [drive, entry, notes](platform::Pc& pc) {
            ShowPiece(pc, drive->ReadableEntry(entry), entry.host_name, *notes);
          }};
}

host_common::Show FileShow(const std::string& path, const NotesPtr& notes) {
  // The path is resolved again at drawing time, so a file removed since the planning is noticed
  // only then.
  return {path, [path, notes](platform::Pc& pc) {
            ShowPiece(pc, platform::HostPathEntry(path), path, *notes);
          }};
}

// What is to be shown, and the messages for what is not, gathered before the run.
class ShowPlan {
 public:
  void InPack(const DrivePtr& drive, const std::string& name) {
    const platform::DriveEntry* entry = FindEntry(*drive, name);
    if (entry == nullptr) {
      Skip(Quoted(name) + " is not in " + Quoted(drive->PackPath()));
    } else if (IsFolder(*entry)) {
      Skip(Quoted(name) + " is a folder of " + Quoted(drive->PackPath()));
    } else {
      // An entry asked for by name is shown whatever its extension; only WholePack filters by
      // IsArtFileName.
      shows_.push_back(EntryShow(drive, *entry, notes_));
    }
  }

  void AtPath(const std::string& path) {
    OpenedPath opened = OpenPath(path);
    switch (opened.kind) {
      case OpenedPath::Kind::kNothing:
        Skip(opened.error);
        break;
      case OpenedPath::Kind::kFile:
        shows_.push_back(FileShow(path, notes_));
        break;
      case OpenedPath::Kind::kPack:
        WholePack(opened.drive);
        break;
    }
  }

  void WholePack(const DrivePtr& drive) {
    drives_.push_back(drive);
    // Earlier paths may have left shows in the list, so an empty pack is told by an unchanged
    // count: 3 before and 3 after means it added none.
    const std::size_t before = shows_.size();
    for (const platform::DriveEntry& entry : drive->Entries()) {
      if (!IsFolder(entry) && artformats::IsArtFileName(entry.host_name)) {
        shows_.push_back(EntryShow(drive, entry, notes_));
      }
    }
    if (shows_.size() == before) Skip(Quoted(drive->PackPath()) + " holds no art file");
  }

  // For a pack whose entries are added one by one with InPack: DriveFailures asks only the drives
  // listed here or by WholePack.
  void Keep(const DrivePtr& drive) { drives_.push_back(drive); }
  void Skip(std::string message) { messages_.push_back(std::move(message)); }
  void SkippedAtRun(const std::vector<std::string>& names) {
    for (const std::string& name : names) Skip(Quoted(name) + " could not be shown");
  }
  // The drives' own failures (an entry over the limit, a damaged one).
  void DriveFailures() {
    // A failure becomes a message like any skip, so it can turn a normal exit into kExitSkipped.
    for (const DrivePtr& drive : drives_) {
      if (!drive->Failure().empty()) Skip(platform::EscapedText(drive->Failure()));
    }
  }

  const std::vector<host_common::Show>& Shows() const { return shows_; }
  // What the files shown have wrong with them.
  void TellNotes() const {
    // Notes are printed but not counted as skips: a flawed piece that was drawn leaves the exit
    // code alone.
    for (const std::string& note : notes_->Lines()) {
      std::fprintf(stderr, "zarneview: %s\n", platform::EscapedText(note).c_str());
    }
  }
  // Tells what was not shown; whether anything was not.
  bool TellSkipped() const {
    for (const std::string& message : messages_) {
      std::fprintf(stderr, "zarneview: %s\n", message.c_str());
    }
    return !messages_.empty();
  }

 private:
  // TellSkipped prints messages as they stand, so names are escaped here, when the message is
  // made.
  static std::string Quoted(const std::string& name) {
    return "'" + platform::EscapedText(name) + "'";
  }

  std::vector<DrivePtr> drives_;  // open for the run
  std::vector<host_common::Show> shows_;
  std::vector<std::string> messages_;
  NotesPtr notes_ = std::make_shared<madepack::ConversionNotes>();
};

}  // namespace

int RunShows(const ShowRun& run, const std::function<int(const platform::ProgramFn&)>& run_host) {
  host_common::RemoveLayerOnEndingSignals(false);
  ShowPlan plan;
  if (run.pack) {
    DrivePtr drive;
    try {
      drive = std::make_shared<platform::PackDrive>(*run.pack);
    } catch (const std::runtime_error& error) {  // PackError, or no private layer
      std::fprintf(stderr, "zarneview: %s\n", platform::EscapedText(error.what()).c_str());
      return kExitSkipped;
    } catch (const platform::ProgramEnd& end) {  // a break while the archive was listed
      return end.exit_code;
    }
    plan.Keep(drive);
    for (const std::string& name : run.names) plan.InPack(drive, name);
  } else {
    // A path that can't be used comes back as kNothing and the remaining names go on, whereas a
    // --pack that fails to open ends the run, since all names depend on it.
    try {
      for (const std::string& path : run.names) plan.AtPath(path);
    } catch (const platform::ProgramEnd& end) {  // a break while an archive was listed
      return end.exit_code;
    }
  }
  // With no shows the host is never started, and the reasons are printed at once.
  if (plan.Shows().empty()) {
    plan.TellSkipped();
    return kExitSkipped;
  }
  if (run.window_host) host_common::HandOverIntAndTerm();
  std::vector<std::string> skipped_at_run;
  const int exit_code = run_host([&plan, &skipped_at_run](platform::Pc& pc) {
    skipped_at_run = host_common::DrawShows(pc, plan.Shows());
  });
  plan.TellNotes();
  plan.SkippedAtRun(skipped_at_run);
  plan.DriveFailures();
  const bool skipped = plan.TellSkipped();
  // Skips replace only a normal exit; any other code from the host is passed on, even when
  // something was skipped.
  return skipped && exit_code == platform::kExitNormal ? kExitSkipped : exit_code;
}

}  // namespace zarne_main
