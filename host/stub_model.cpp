// A stand-in model for the host's tests: it exports the three entry points, takes every call and
// hands no instance in either mode, as a model that reads no time-domain switch does.
#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

STUB_EXPORT long AMI_Init(double *, long, long, double, double, char *, char **,
                          void **memory_handle, char **msg)
{
    if (memory_handle)
        *memory_handle = nullptr;
    if (msg)
        *msg = nullptr;
    return 1;
}

STUB_EXPORT long AMI_GetWave(double *, long, double *, char **, void *) { return 1; }

STUB_EXPORT long AMI_Close(void *) { return 1; }
