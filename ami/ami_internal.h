/* Names the ami module's own files share (nothing here is exported). */
#ifndef AMI_INTERNAL_H
#define AMI_INTERNAL_H

#include <fcntl.h>

/* Open flags a platform may lack (O_BINARY is Windows' own; Windows has no O_CLOEXEC or
   O_NONBLOCK): where one is missing, the open goes on without it. */
#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif

#endif
