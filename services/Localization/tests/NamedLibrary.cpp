// An empty library that only carries the localization server's file name.
extern "C" __attribute__((visibility("default"))) int QvrNamedLibrary()
{
    return 1;
}
