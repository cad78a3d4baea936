// fontconfig keeps its caches for the whole process and never frees them; sanitised runs must
// not count them against the workspace.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
