// debug_911_on: turns crash signals into engine crashes. Installed during static initialisation, so even a
// fault before main ends with the log, a trace starting at the faulting instruction, and exit code 1.
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

#include "debug.h"

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The handler runs here, so a stack overflow can still be reported.
constexpr size_t kAlternateStackSize = 256 * 1024;
alignas(16) char gAlternateStack[kAlternateStackSize];

std::atomic<int> gSignalDepth{0};

void OnCrashSignal(int signal_number, siginfo_t*, void* context) {
  // A fault while crashing re-enters (SA_NODEFER) and Crash ends it; one that hits even that path must not
  // loop.
  if (++gSignalDepth > 2) {
    static const char kMessage[] = "Error in crash handling somewhere, terminating extremely abruptly\n";
    if (write(STDERR_FILENO, kMessage, sizeof(kMessage) - 1) < 0) {
    }
    _exit(1);
  }
  SetCrashContext(context);
  // Which fault it was: the line a crash report gives as its reason.
  CHECK_FAILED(Format("crash signal SIG%s (%s)\n", sigabbrev_np(signal_number), strsignal(signal_number)));
}

bool InstallCrashHandlers() {
  stack_t alternate = {};
  alternate.ss_sp = gAlternateStack;
  alternate.ss_size = kAlternateStackSize;
  sigaltstack(&alternate, nullptr);

  struct sigaction action = {};
  action.sa_sigaction = OnCrashSignal;
  action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kCrashSignals) sigaction(signal_number, &action, nullptr);
  return true;
}

[[maybe_unused]] const bool kCrashHandlersInstalled = InstallCrashHandlers();

}  // namespace
