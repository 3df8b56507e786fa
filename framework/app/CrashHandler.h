// CrashHandler.h - the crashed process's side of the crash reporter: fault signals caught
// on an alternate stack, the raw facts gathered with async-signal-safe calls only and
// handed to a freshly started report helper, which does everything else.
#pragma once

#include "framework/app/CrashFacts.h"

namespace Orvo {

class CrashHandler {
public:
    // Installs the fault handlers, keeping the previous ones, and prepares at once what
    // the handler needs (the helper's path, the stack walker, the alternate stack).
    // sources tells the handler where the facts of the application lie.
    static void Install(CrashSourcesFunc sources);
    // Puts the previous handlers back.
    static void Uninstall();
    // A stack of its own for the fault handler on the thread that makes it, for as long
    // as it lives: a stack overflow leaves no room on the thread's stack, and each thread
    // has its own alternate stack. Every thread the framework starts holds one.
    class ThreadStack {
    public:
        ThreadStack();
        ~ThreadStack();
        ThreadStack(const ThreadStack&) = delete;
        ThreadStack& operator=(const ThreadStack&) = delete;

    private:
        void* mMemory = nullptr;
    };
    // The Windows exception code a fault signal stands for.
    static uint32_t ExceptionCodeOf(int signal, int signalCode);

    // The helper program: only the one beside the running program is run. Tests that run
    // a program away from its build folder name another through this environment
    // variable (an absolute path); it is read when the handlers are installed.
    static constexpr char HELPER_NAME[] = "crashreport";
    static constexpr char HELPER_ENVIRONMENT[] = "ORVO_CRASH_HELPER";
    // The helper's exit status when the user chose "Debug".
    static constexpr int HELPER_DEBUG_CHOSEN = 2;
    // The byte the helper sends once the report is stored and its window is up: from then
    // on the crashed process waits for the user without a bound.
    static constexpr char WINDOW_SHOWN = 1;
    // The byte the helper sends once "crash.txt" and the demo are written. A helper that
    // ends without it has stored nothing, and the crashed process leaves its raw facts.
    static constexpr char REPORT_STORED = 2;
    // How long the crashed process gives the helper to store the report.
    static constexpr int HELPER_BOUND_MS = 10000;
};

}  // namespace Orvo
