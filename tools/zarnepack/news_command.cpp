// zarnepack news: a pack maker's UTF-8 news text to the encrypted news file ZARNE.TRN.

#include <fcntl.h>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.hpp"
#include "tools/zarnepack/commands.hpp"
#include "tools/zarnepack/crypt_io.hpp"
#include "tools/zarnepack/host_text.hpp"
#include "tools/zarnepack/news_text.hpp"
#include "tools/zarnepack/tool_machine.hpp"

namespace zarnepack {
namespace {

// The viewer's own name for the plain news text: the new file is written under it and
// then put in the place of OUT in one step, so that a failed write leaves OUT as it was.
constexpr std::string_view kIntermediateName = "ZARNE2.TMP";
// More faults than these are counted, not listed.
constexpr std::size_t kFaultsListed = 20;

struct NewsArguments {
  char32_t pause_character = kDefaultPauseCharacter;
  std::string text_path;
  std::string out_path;
};

NewsArguments ParseArguments(const std::vector<std::string>& args) {
  NewsArguments parsed;
  std::vector<std::string> paths;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--pause" || arg.rfind("--pause=", 0) == 0) {
      std::string value;
      if (arg == "--pause") {
        if (++i == args.size()) throw UsageError{"--pause takes a character"};
        value = args[i];
      } else {
        value = arg.substr(std::string_view("--pause=").size());
      }
      const std::optional<char32_t> character = SingleCharacter(value);
      if (!character || *character < 32 || *character == 0x7F) {
        throw UsageError{"--pause takes one printable character, not '" + value + "'"};
      }
      parsed.pause_character = *character;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError{"unknown option '" + arg + "'"};
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() != 2) throw UsageError{"news takes TEXT and OUT"};
  parsed.text_path = paths[0];
  parsed.out_path = paths[1];
  return parsed;
}

// Whether the DOS name, found as DOS finds it (any case), is the host file `path`.
bool IsFile(const platform::DosDirectory& dos, std::string_view dos_name, const std::string& path) {
  const std::optional<platform::HostEntry> found = dos.Find(dos_name);
  return found && SameHostFile(*found, {AT_FDCWD, path, false});
}

// The news file OUT, written on the machine of its directory. Neither OUT nor the
// intermediate file may be the text itself: the text would be lost.
void WriteNewsFile(const std::string& text_path, const std::string& out_path,
                   std::string_view plain) {
  const HostFile target = HostFileOf(out_path);
  ToolMachine machine(target.directory);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(plain.data()),
                                            plain.size());
  machine.Run(out_path, [&] {
    platform::DosDirectory& dos = machine.Pc().Dos();
    if (IsFile(dos, target.dos_name, text_path)) {
      throw ToolError("the output is the text itself; give another name");
    }
    const bool straight =
        IsFile(dos, kIntermediateName, text_path) ||
        dos.TargetForCreate(kIntermediateName).name == dos.TargetForCreate(target.dos_name).name;
    if (straight) {
      WriteEncrypted(machine.Pc(), target.dos_name, bytes);
      return;
    }
    WriteEncrypted(machine.Pc(), kIntermediateName, bytes);
    machine.Pc().Dos().Replace(kIntermediateName, target.dos_name);
  });
}

}  // namespace

int NewsCommand(const std::vector<std::string>& args) {
  const NewsArguments parsed = ParseArguments(args);
  const NewsText news = ConvertNews(ReadHostText(parsed.text_path), parsed.pause_character);
  for (const NewsFault& stand_in : news.stand_ins) {
    std::cerr << "zarnepack: " << parsed.text_path << ":" << stand_in.line << ":" << stand_in.column
              << ": warning: " << stand_in.message << "\n";
  }
  if (!news.faults.empty()) {
    for (std::size_t i = 0; i < news.faults.size() && i < kFaultsListed; ++i) {
      const NewsFault& fault = news.faults[i];
      std::cerr << "zarnepack: " << parsed.text_path << ":" << fault.line << ":" << fault.column
                << ": " << fault.message << "\n";
    }
    if (news.faults.size() > kFaultsListed) {
      std::cerr << "zarnepack: ... and " << news.faults.size() - kFaultsListed
                << " more characters that can't go into the news file\n";
    }
    std::cerr << "zarnepack: no news file written\n";
    return 1;
  }
  WriteNewsFile(parsed.text_path, parsed.out_path, news.cp437);
  std::cerr << "zarnepack: wrote " << news.lines << (news.lines == 1 ? " line" : " lines")
            << " with " << news.pauses << (news.pauses == 1 ? " pause" : " pauses") << " to "
            << parsed.out_path << "\n";
  return 0;
}

}  // namespace zarnepack
