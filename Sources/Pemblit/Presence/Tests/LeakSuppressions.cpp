// fontconfig keeps its configuration caches for the life of the process and never frees them;
// the leak checker of sanitised runs must not count them against this program.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
