/* Build-time generator of FFTW's wisdom for the real transforms the block convolver plans: 2^7 to
   2^20 points, and twice the blocks of 100 and 125 samples doubling up to 65536. Each is planned
   as the FFT plan layer plans it (FFTW_ESTIMATE, r2c and c2r on one aligned workspace, the real
   array past the half spectrum), and the wisdom is written as a C++ source defining
   tlzfft_built_wisdom, which the plan layer imports before its first plan: a size it holds is
   then planned without the planner's search.
   Usage: fftw_wisdom OUTPUT.cpp */
#include <fftw3.h>
#include <stdio.h>
#include <string.h>

/* Offset of the real array in the workspace, as the plan layer lays it out. */
static long real_offset(long n)
{
    return ((n / 2 + 1) * 2 + 7) & ~7L;
}

static int plan_real(long n)
{
    double *ws = fftw_alloc_real((size_t)(2 * n + 16));
    if (!ws)
        return 0;
    fftw_complex *c = (fftw_complex *)ws;
    double *r = ws + real_offset(n);
    fftw_plan f = fftw_plan_dft_r2c_1d((int)n, r, c, FFTW_ESTIMATE);
    fftw_plan b = fftw_plan_dft_c2r_1d((int)n, c, r, FFTW_ESTIMATE);
    const int ok = f && b;
    if (f)
        fftw_destroy_plan(f);
    if (b)
        fftw_destroy_plan(b);
    fftw_free(ws);
    return ok;
}

/* The sizes: 2^7 to 2^20, twice 100 and 125 doubling up to 65536; 0 after the last. */
static long size_at(int i)
{
    static long sizes[64];
    static int n = 0;
    if (n == 0) {
        for (long m = 128; m <= (1L << 20); m *= 2)
            sizes[n++] = m;
        for (long b = 100; b <= 65536; b *= 2)
            sizes[n++] = 2 * b;
        for (long b = 125; b <= 65536; b *= 2)
            sizes[n++] = 2 * b;
    }
    return i < n ? sizes[i] : 0;
}

static void write_text(FILE *out, const char *text)
{
    fputs("    \"", out);
    for (const char *p = text; *p; ++p) {
        if (*p == '\n')
            fputs("\\n\"\n    \"", out);
        else if (*p == '"' || *p == '\\')
            fprintf(out, "\\%c", *p);
        else
            fputc(*p, out);
    }
    fputs("\"", out);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: fftw_wisdom OUTPUT.cpp\n");
        return 2;
    }
    for (int i = 0; size_at(i); ++i)
        if (!plan_real(size_at(i)))
            return 1;
    char *wisdom = fftw_export_wisdom_to_string();
    FILE *out = fopen(argv[1], "w");
    if (!wisdom || !out)
        return 1;
    fputs("// Generated at build time by cmake/fftw_wisdom.c: FFTW's wisdom for the block convolver's\n"
          "// real transform sizes.\n"
          "#include \"tlzfft_internal.h\"\n\n"
          "const int64_t tlzfft_built_sizes[] = {",
          out);
    for (int i = 0; size_at(i); ++i)
        fprintf(out, "%ld, ", size_at(i));
    fputs("0};\n\nconst char *const tlzfft_built_wisdom =\n", out);
    write_text(out, wisdom);
    fputs(";\n", out);
    fftw_free(wisdom);
    return fclose(out) == 0 ? 0 : 1;
}
