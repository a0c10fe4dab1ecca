// Race reports ThreadSanitizer must not make of the libraries we draw text with: Pango matches
// fonts on threads of its own and hands the results over through GLib's futex-based locks,
// which ThreadSanitizer does not see. Every call into Pango and fontconfig of ours runs under
// the text engine's one lock. Compiled into every test program and program of a TSan build.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libfontconfig.so\n"
         "race:libpango-1.0.so\n"
         "race:libpangoft2-1.0.so\n"
         "race:libglib-2.0.so\n"
         "race:libharfbuzz.so\n";
}
