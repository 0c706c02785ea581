// Leak reports the sanitizer build must not count against us. Read by LeakSanitizer at exit;
// unused in other builds.
//
// libsndfile 1.2.0 returns from a failed open of a malformed Ogg Vorbis file without clearing
// the vorbis_info it initialised, leaking its codec setup (about 5.7 KB) once per refused file.
// The tests feed such files on purpose; the leak is inside the library's error path, after
// sf_open_virtual has already returned null to us, so there is nothing of ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }
