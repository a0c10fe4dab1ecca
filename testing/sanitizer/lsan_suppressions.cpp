// Leak reports LeakSanitizer must not make of the libraries we draw text with: fontconfig and
// Pango keep font caches for the life of the process in places LeakSanitizer cannot trace back
// to a root, and the GDI text engine that owns them is never destroyed (threads may draw while
// the process exits). SDL2's display, open until the process ends, keeps D-Bus connection state
// the same way. Compiled into every test program and program of an AddressSanitizer build.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libpangoft2-1.0.so\n"
         "leak:libpango-1.0.so\n"
         "leak:libdbus-1.so\n";
}

// The report of which suppressions matched is noise in every test's output.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

// Freed blocks wait in a quarantine of 16 MB instead of AddressSanitizer's 256 MB before they are
// reused: a use after free is still caught while the freed block waits, and a program that
// repaints often no longer touches fresh pages for every allocation, which took about a third of
// the tests' time. ASAN_OPTIONS set in the environment still wins.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
