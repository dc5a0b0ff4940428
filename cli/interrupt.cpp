// The SIGINT handler.
//
// Inputs: the signal. Outputs: the cancel flag, or (outside a search) a
// line on standard error and exit status 130.
// Work: two int32 set and read atomically; the handler calls only
// async-signal-safe functions (write, _exit).
#include "interrupt.h"

#include <signal.h>
#include <unistd.h>

namespace boolsplit_cli {
namespace {

int32_t g_cancel = 0;
int32_t g_searching = 0;

extern "C" void on_interrupt(int) {
  __atomic_store_n(&g_cancel, 1, __ATOMIC_SEQ_CST);
  if (__atomic_load_n(&g_searching, __ATOMIC_SEQ_CST) != 0) return;
  static const char line[] = "\nboolsplit: interrupted\n";
  const ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
  (void)written;
  _exit(kInterrupted);
}

}  // namespace

void catch_interrupts() {
  struct sigaction old {};
  if (sigaction(SIGINT, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

const int32_t* interrupt_flag() { return &g_cancel; }

bool interrupted() { return __atomic_load_n(&g_cancel, __ATOMIC_SEQ_CST) != 0; }

SearchSpan::SearchSpan() { __atomic_store_n(&g_searching, 1, __ATOMIC_SEQ_CST); }

SearchSpan::~SearchSpan() { __atomic_store_n(&g_searching, 0, __ATOMIC_SEQ_CST); }

}  // namespace boolsplit_cli
