// crashreport - the crash reporter's helper: a crashed program of the framework starts it
// with the facts of the crash on its standard input (a socket back to the crashed
// process), and it writes the report, saves the demo and shows the crash window.
#include "framework/app/CrashReporter.h"

int main() { return Orvo::CrashReporter::RunHelper(0); }
