/* Export and linkage macros shared by every public header of the library. */
#ifndef TLEXPORT_H
#define TLEXPORT_H

#ifdef __cplusplus
#define TL_BEGIN_DECLS extern "C" {
#define TL_END_DECLS }
#else
#define TL_BEGIN_DECLS
#define TL_END_DECLS
#endif

/* Marks a function of the library's interface: exported from the models under its C name.
   Everything without it stays private to the library. */
#ifdef _WIN32
#define TLAPI /* a Windows model exports its three entry points only */
#else
#define TLAPI __attribute__((visibility("default")))
#endif

#endif
