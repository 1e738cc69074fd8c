#include "hosts/common/layer_signals.hpp"

#include <signal.h>

#include <array>

#include "platform/pending_file.hpp"
#include "platform/private_layer.hpp"

namespace host_common {
namespace {

constexpr std::array kEndingSignals{SIGHUP,  SIGINT,  SIGQUIT,  SIGILL,  SIGTRAP,   SIGABRT,
                                    SIGBUS,  SIGFPE,  SIGUSR1,  SIGSEGV, SIGUSR2,   SIGPIPE,
                                    SIGALRM, SIGTERM, SIGXCPU,  SIGXFSZ, SIGVTALRM, SIGPROF,
                                    SIGSYS,  SIGPOLL, SIGSTKFLT};

void OnEndingSignal(int signal_number) {
  platform::RemoveLayerNow();
  platform::RemovePendingFilesNow();
  ::signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
}

}  // namespace

void RemoveLayerOnEndingSignals(bool leave_int_and_term) {
  for (const int signal_number : kEndingSignals) {
    if (leave_int_and_term && (signal_number == SIGINT || signal_number == SIGTERM)) continue;
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
      continue;  // ignored, or handled already
    }
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
  }
}

void HandOverIntAndTerm() {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == OnEndingSignal) {
      ::signal(signal_number, SIG_DFL);
    }
  }
}

}  // namespace host_common
