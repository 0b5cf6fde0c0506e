/* The IBIS-AMI entry points: each model defines these three and exports them to the channel
   simulator that loads it. 1 for success, 0 for failure. */
#ifndef AMI_H
#define AMI_H

#include "tlexport.h"

TL_BEGIN_DECLS

TLAPI long AMI_Init(double *impulse_matrix, long row_size, long aggressors, double sample_interval,
                    double bit_time, char *AMI_parameters_in, char **AMI_parameters_out,
                    void **AMI_memory_handle, char **msg);
TLAPI long AMI_GetWave(double *wave, long wave_size, double *clock_times,
                       char **AMI_parameters_out, void *AMI_memory);
TLAPI long AMI_Close(void *AMI_memory);

TL_END_DECLS

#endif
