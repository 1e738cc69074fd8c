#include "main/host_options.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "platform/escaped_text.hpp"

namespace zarne_main {
namespace {

// SIZE of --thumbnail: a whole number 1..kMaxThumbnailSize, digits only.
std::optional<int> ThumbnailSize(const std::string& text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int size = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    size = 10 * size + (c - '0');
  }
  if (size < 1 || size > kMaxThumbnailSize) return std::nullopt;
  return size;
}

// --thumbnail SIZE IN OUT: the three arguments after it, whatever they look like (a file
// manager's paths).
void TakeThumbnail(host_common::OptionReader& reader, HostOptions& o) {
  const std::optional<std::string> size_text = reader.Value("--thumbnail");
  if (!size_text) return;
  ThumbnailRequest request;
  if (const std::optional<int> size = ThumbnailSize(*size_text)) {
    request.size = *size;
  } else {
    reader.Fail("thumbnail size '" + *size_text + "' is not a whole number from 1 to " +
                std::to_string(kMaxThumbnailSize));
    return;
  }
  for (std::string* path : {&request.in, &request.out}) {
    reader.Next();
    if (reader.AtEnd()) {
      reader.Fail("option --thumbnail needs SIZE, IN and OUT");
      return;
    }
    *path = reader.Arg();
  }
  o.thumbnail = std::move(request);
}

// The options of every run; false when the reader stands at another.
bool TakeRunOption(host_common::OptionReader& reader, HostOptions& o) {
  if (reader.Arg() == "--help") {
    o.help = true;
  } else if (reader.Arg() == "--version") {
    o.version = true;
  } else if (reader.Is("--show")) {
    if (std::optional<std::string> first = reader.Value("--show")) {
      o.show.push_back(*std::move(first));
      for (std::string& more : reader.TakeOperands()) o.show.push_back(std::move(more));
    }
  } else if (reader.Is("--thumbnail")) {
    TakeThumbnail(reader, o);
  } else if (reader.Is("--pack")) {
    if (std::optional<std::string> value = reader.Value("--pack")) o.pack = *value;
  } else {
    return host_common::TakePictureOption(reader, o.picture);
  }
  return true;
}

bool TakeHostOption(host_common::OptionReader& reader, HostList hosts) {
  for (const auto& host : hosts) {
    if (host->TakeOption(reader)) return true;
  }
  return false;
}

// The chosen host, or the one that runs when none is; an error for two chosen, or for a
// host's options given while another runs.
std::string ChooseHost(HostList hosts, HostOptions& o) {
  host_common::HostChoice* fallback = nullptr;
  for (const auto& host : hosts) {
    if (host->Flag().empty()) fallback = host.get();
    if (!host->Chosen()) continue;
    if (o.host != nullptr) {
      return std::string(o.host->Flag()) + " and " + std::string(host->Flag()) +
             " are two different hosts: choose one";
    }
    o.host = host.get();
  }
  if (o.host == nullptr) o.host = fallback;
  for (const auto& host : hosts) {
    if (host.get() == o.host) continue;
    if (std::string misuse = host->Misuse(); !misuse.empty()) return misuse;
  }
  return {};
}

// PATH beside --pack or --show would name a second thing to open.
std::string PathConflict(const HostOptions& o) {
  if (!o.path || (!o.pack && o.show.empty())) return {};
  return "'" + platform::EscapedText(*o.path) + "' and " + (o.pack ? "--pack" : "--show") +
         " both name what to open: give one (or put '--' before the program's arguments)";
}

// --thumbnail makes a picture and nothing else: only the pictures' options go with it.
std::string ThumbnailConflict(const HostOptions& o, HostList hosts) {
  if (!o.thumbnail) return {};
  bool alone = !o.path && !o.pack && o.show.empty() && o.program_arguments.empty();
  for (const auto& host : hosts) alone = alone && !host->Chosen();
  if (alone) return {};
  return "--thumbnail SIZE IN OUT runs alone: only --font and --blink go with it";
}

}  // namespace

ParseResult ParseHostOptions(const std::vector<std::string>& args, HostList hosts) {
  ParseResult result;
  HostOptions& o = result.options;
  host_common::OptionReader reader(args);
  bool options_ended = false;  // by "--": what follows is the program's, no PATH
  for (; !reader.AtEnd() && reader.Error().empty(); reader.Next()) {
    const std::string& arg = reader.Arg();
    if (arg == "--") {
      reader.Next();
      options_ended = true;
      break;
    }
    if (arg.rfind("--", 0) != 0) break;
    if (!TakeRunOption(reader, o) && !TakeHostOption(reader, hosts)) {
      reader.Fail("unknown host option '" + arg + "'");
    }
  }
  result.error = reader.Error();
  if (!result.error.empty()) return result;
  auto rest = args.begin() + static_cast<std::ptrdiff_t>(reader.Index());
  // "/ASSIGN" stays the program's first argument, matched as the program matches it.
  if (!options_ended && rest != args.end() && *rest != "/ASSIGN") o.path = *rest++;
  o.program_arguments.assign(rest, args.end());
  result.error = ThumbnailConflict(o, hosts);
  if (result.error.empty()) result.error = PathConflict(o);
  if (result.error.empty()) result.error = ChooseHost(hosts, o);
  return result;
}

std::string UsageText(HostList hosts) {
  std::string text =
      "usage: zarneview [HOST OPTIONS] [PATH] [--] [ARGUMENT...]\n"
      "\n"
      "A full-screen viewer for ANSI art packs (the current directory, or PATH).\n"
      "PATH: a directory or an archive is the pack (as --pack), another file is drawn\n"
      "(as --show). With the argument /ASSIGN (zarneview [PACK] /ASSIGN) it runs the\n"
      "pack maker's assign mode instead.\n"
      "\n"
      "host options:\n";
  for (const auto& host : hosts) text += host->Usage();
  text +=
      "  --pack PATH       the pack: a directory (default: the current one) or an\n"
      "                    archive (ZIP, LHA, 7z, RAR, tar...); it is only read\n"
      "  --show FILE...    draw each FILE (up to the next option) through the console\n"
      "                    driver, one after another: Enter or Space goes on, Esc ends\n"
      "                    them all; with --pack a FILE is a name in the pack, without\n"
      "                    one a directory or an archive gives its every art file\n";
  text +=
      "  --thumbnail SIZE IN OUT\n"
      "                    write the top of the art file IN (its first 25 rows, as --show\n"
      "                    draws them) to OUT as a PNG of at most SIZE x SIZE pixels\n"
      "                    (1 to 1024), for file managers; nothing else runs\n";
  text += host_common::PictureUsage();
  text +=
      "  --help            show this text\n"
      "  --version         show the version\n"
      "\n"
      "keys: Up, Down move in the list; Enter shows the file; F1 the speed; F2 the\n"
      "groups; Esc leaves (a shown file: P pauses, Enter, Esc or Space stops it).\n"
      "Looking back over the rows scrolled off the top: PgUp, PgDn, Shift+Home,\n"
      "Shift+End, the mouse wheel; Esc or q returns to the live screen.\n"
      "\n"
      "exit codes: 0 normal end, 1 and 2 a missing or damaged data file, 3 a run-time\n"
      "error, 124 the headless key script ran out, 255 Ctrl-Break; 2 also for a bad\n"
      "command line.\n";
  return text;
}

}  // namespace zarne_main
