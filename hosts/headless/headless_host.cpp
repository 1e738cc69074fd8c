#include "hosts/headless/headless_host.hpp"

#include <cstdio>
#include <utility>

#include "hosts/headless/key_script.hpp"
#include "hosts/headless/screen_dump.hpp"
#include "hosts/headless/scripted_host.hpp"

namespace headless {
namespace {

// One session on a new machine whose files live in `directory`; the exit code, the
// message for standard error and the end time. The dumps go to `sink`.
SessionResult RunOnMachine(std::vector<ScriptToken> tokens, const std::string& directory,
                           const ScriptedHost::DumpSink& sink,
                           const std::function<std::string()>& sink_error,
                           const platform::ProgramFn& program) {
  SessionResult result;
  ScriptedHost host(std::move(tokens), sink);
  platform::Pc pc(host, directory);
  host.Attach(pc);
  result.exit_code = platform::RunProgram(pc, [&] { program(pc); });
  if (!host.WriteFinalDump()) {
    result.exit_code = kExitBadInput;
    result.error = sink_error();
  } else if (host.ScriptEnded()) {
    result.error = "key script ended";
  }
  result.end_ms = host.NowMicros() / 1000;
  return result;
}

}  // namespace

int Run(const Options& options, const platform::ProgramFn& program) {
  // A bad script is reported before the dump file is touched.
  ParsedScript script = ParseKeyScript(options.keys.value_or(""));
  if (!script.error.empty()) {
    std::fprintf(stderr, "zarneview: %s\n", script.error.c_str());
    return kExitBadInput;
  }
  DumpFile dump(options.dump_file.value_or(""));
  if (!dump.Open()) {
    std::fprintf(stderr, "zarneview: %s\n", dump.Error().c_str());
    return kExitBadInput;
  }
  const SessionResult result = RunOnMachine(
      std::move(script.tokens), ".", [&dump](std::string_view text) { return dump.Append(text); },
      [&dump] { return "zarneview: " + dump.Error(); }, program);
  if (!result.error.empty()) std::fprintf(stderr, "%s\n", result.error.c_str());
  return result.exit_code;
}

SessionResult RunSession(std::string_view key_script, const std::string& directory,
                         const platform::ProgramFn& program) {
  ParsedScript script = ParseKeyScript(key_script);
  if (!script.error.empty()) {
    SessionResult failed;
    failed.exit_code = kExitBadInput;
    failed.error = std::move(script.error);
    return failed;
  }
  std::string dumps;
  SessionResult result = RunOnMachine(
      std::move(script.tokens), directory,
      [&dumps](std::string_view text) {
        dumps += text;
        return true;
      },
      [] { return std::string(); }, program);
  result.dumps = std::move(dumps);
  return result;
}

}  // namespace headless
