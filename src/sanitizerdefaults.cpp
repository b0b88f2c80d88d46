// Linked into every target of the sanitizer build, so that the settings hold however a program is
// started: by ctest, as a test's child process, or installed from the Debian package under a clean
// environment. Variables such as ASAN_OPTIONS still override them.

extern "C" {

__attribute__((used, visibility("default"))) const char *__asan_default_options()
{
#ifdef PLATEIMPORTER_NO_LEAK_CHECK
    return "detect_leaks=0:check_initialization_order=1";
#else
    return "detect_leaks=1:check_initialization_order=1";
#endif
}

__attribute__((used, visibility("default"))) const char *__ubsan_default_options()
{
    return "print_stacktrace=1";
}

// Blocks that Qt 5.15 allocates itself and still holds at exit: the offscreen platform's screens
// and the Qt Quick pixmap cache. Everything reachable from a suppressed block counts as suppressed
// too, and Qt objects point at one another in cycles, so only these roots are named: a pattern such
// as QObject::QObject would hide every leaked object of our own as well.
__attribute__((used, visibility("default"))) const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:libQt5Quick.so\n";
}

} // extern "C"
