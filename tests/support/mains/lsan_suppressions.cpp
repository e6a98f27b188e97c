// Leaks inside third-party libraries that our code cannot free, built into every test program
// so the sanitizer build reads them whatever the environment holds.

// libx265 (3.5, Debian 12) keeps per-encoder filter buffers after x265_encoder_close; every
// HEVC movie a test writes reports them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }
