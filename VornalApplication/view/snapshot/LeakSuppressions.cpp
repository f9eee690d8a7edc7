// Mesa's software rasteriser keeps the buffers of GL's feedback mode past the context that used them;
// the leak checker is told about that library only, never about ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n";
}
