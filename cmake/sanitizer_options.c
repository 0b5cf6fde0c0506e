/* Run-time options that every program of a sanitized build starts with (ASAN_OPTIONS in the
 * environment still overrides each one).
 *
 * intercept_tls_get_addr=0: the AddressSanitizer runtime records each thread-local block that a
 * dlopen'ed library gets from __tls_get_addr, and guesses the block's extent from a header that
 * old C libraries put before it. A block that the allocator happens to place 16 bytes into a page
 * passes for such a header, the guessed extent is garbage, and the leak checker crashes at exit
 * scanning it ("Tracer caught signal 11"). The test and host programs dlopen the models, whose
 * thread-local state is such a block. Unrecorded, the blocks are still scanned as the heap
 * allocations they are, reached from the thread's own TLS, so no leak goes unseen. */
__attribute__((visibility("default"))) const char *__asan_default_options(void);

const char *__asan_default_options(void)
{
    return "intercept_tls_get_addr=0";
}
