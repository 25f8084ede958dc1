/* The plug-in as a 32-bit Windows host written in C loads it: the
 * floating-point control state such a host runs with (x87 control word
 * 0x27F: 53-bit precision, round to nearest, every exception masked; MXCSR
 * at its default), LoadLibrary and GetProcAddress by undecorated name, the
 * model elements' results received as double _Complex, and the DLL's export
 * table and version record read back as the host's loader and file
 * properties see them.  Loading and calling must leave both control words
 * as the host set them. */
#include <windows.h>

#include <complex.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <xmmintrin.h>

#include "reference.h"
#include "zavo.h"

/* ZAVO_CALL sits in each of these pointer types because GetProcAddress returns an untyped address.
   The cast to one of them is what tells the compiler the calling convention, arguments and return
   type, and a mismatch compiles without complaint but breaks the call at run time. */
typedef const char *(ZAVO_CALL *package_name_fn)(void);
typedef int32_t(ZAVO_CALL *functions_count_fn)(void);
typedef int32_t(ZAVO_CALL *get_info_fn)(FitFunctionInfo *);
typedef void(ZAVO_CALL *named_get_info_fn)(FitFunctionInfo *);
typedef int32_t(ZAVO_CALL *calculate_fn)(const FitCalculation *);
typedef double _Complex(ZAVO_CALL *element5_fn)(double, double, double, double, double);
typedef double _Complex(ZAVO_CALL *element4_fn)(double, double, double, double);
typedef double _Complex(ZAVO_CALL *element3_fn)(double, double, double);

/* Used in both directions: main resolves every name here, and check_exports looks up each exported
   name here. The length 12 is also written out in those loops and in the export counts, so a
   change to the list must reach them too. */
static const char *const kEntryPoints[12] = {"package_name",
                                             "functions_count",
                                             "fitfunc_get_info",
                                             "drc_drc_1hn1s_get_info",
                                             "drc_drc_1hn1s_dyre_get_info",
                                             "fitfunc_calculate",
                                             "drc_drc_1hn1s_calculate",
                                             "drc_drc_1hn1s_dyre_calculate",
                                             "eps_havneg",
                                             "rho_drc",
                                             "sigma_bulk",
                                             "eps_dyre"};

/* Raised by CHECK and turned into the exit status by main. It needs no lock, because
   evaluate_on_thread contains no CHECK and so leaves the counting to the main thread. */
static int failures = 0;

/* Records a failure and carries on, so code that depends on the condition must test it again and
   return. The message arguments are evaluated on failure alone, while the condition is evaluated
   once either way and may therefore hold a call with side effects. The do/while wrapper makes it
   one statement, usable as an unbraced loop or if body. */
#define CHECK(cond, ...)                                     \
    do {                                                     \
        if (!(cond)) {                                       \
            fprintf(stderr, "FAILED (line %d): ", __LINE__); \
            fprintf(stderr, __VA_ARGS__);                    \
            fputc('\n', stderr);                             \
            ++failures;                                      \
        }                                                    \
    } while (0)

static unsigned short x87_control(void) {
    unsigned short cw;
    /* The no-wait form stores the control word without first raising pending x87 exceptions, so
       reading the state does not disturb it. */
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

static void set_x87_control(unsigned short cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }

/* control and mask bits only: the sticky exception flags may change */
static unsigned mxcsr_control(void) { return _mm_getcsr() & ~0x3Fu; }

/* void (*)(void) converts to and from every function pointer type without
 * a warning, which FARPROC, returning INT_PTR, does not */
typedef void (*any_fn)(void);

/* Ends the process with status 2 when the name is missing, so callers use the result without a
   null test. They must cast it to the matching function type before calling. */
static any_fn entry(HMODULE h, const char *name) {
    any_fn p = (any_fn)GetProcAddress(h, name);
    if (p == NULL) {
        fprintf(stderr, "zavo.dll: entry point %s missing\n", name);
        ExitProcess(2);
    }
    return p;
}

/* agreement with a value given to ten significant digits */
static int near10(double got, double want) { return fabs(got - want) <= 6e-10 * fabs(want); }

/* The export directory as the loader mapped it: twelve names, twelve
 * addresses, each name one of the entry points. */
static void check_exports(HMODULE h) {
    /* A module handle is the address at which the image is mapped, so the relative addresses in
       its headers become pointers by adding them to base. */
    const unsigned char *base = (const unsigned char *)h;
    const IMAGE_DOS_HEADER *dos = (const IMAGE_DOS_HEADER *)base;
    const IMAGE_NT_HEADERS32 *nt = (const IMAGE_NT_HEADERS32 *)(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY *dir =
        &nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const IMAGE_EXPORT_DIRECTORY *exports =
        (const IMAGE_EXPORT_DIRECTORY *)(base + dir->VirtualAddress);
    /* An array of relative addresses, not of pointers: each element needs base added before it can
       be read as a string. */
    const DWORD *names = (const DWORD *)(base + exports->AddressOfNames);
    DWORD i;
    int k, known;

    CHECK(nt->FileHeader.Machine == IMAGE_FILE_MACHINE_I386, "machine %#x", nt->FileHeader.Machine);
    CHECK(strcmp((const char *)(base + exports->Name), "zavo.dll") == 0, "export name %s",
          (const char *)(base + exports->Name));
    /* Addresses and names are counted separately because a function exported by ordinal alone
       would raise this count and leave the count of names unchanged. */
    CHECK(exports->NumberOfFunctions == 12, "%lu exported addresses",
          (unsigned long)exports->NumberOfFunctions);
    CHECK(exports->NumberOfNames == 12, "%lu exported names",
          (unsigned long)exports->NumberOfNames);
    for (i = 0; i < exports->NumberOfNames; ++i) {
        const char *name = (const char *)(base + names[i]);
        /* The OR keeps a match found at any k. This loop shows that nothing unexpected is
           exported; that nothing is lacking follows from main having resolved each listed name
           beforehand. */
        for (known = 0, k = 0; k < 12; ++k) known |= strcmp(name, kEntryPoints[k]) == 0;
        CHECK(known, "unexpected export %s", name);
    }
}

/* The version record: fixed part and the strings a file-properties view shows. */
static void check_version(HMODULE h) {
    static unsigned char data[8192];
    const DWORD ms = ((DWORD)ZAVO_VERSION_MAJOR << 16) | ZAVO_VERSION_MINOR;
    const DWORD ls = ((DWORD)ZAVO_VERSION_PATCH << 16) | ZAVO_VERSION_TWEAK;
    const struct {
        const char *key, *value;
    } strings[] = {{"CompanyName", ""},
                   {"FileDescription", ""},
                   {"FileVersion", ZAVO_VERSION},
                   {"ProductName", "zavo"},
                   {"ProductVersion", ZAVO_VERSION}};
    char path[MAX_PATH], key[80];
    DWORD handle = 0, size;
    VS_FIXEDFILEINFO *fixed = NULL;
    UINT len = 0;
    size_t i;

    /* The call that fills path is inside the condition, so this line does work that the rest of
       the function depends on. */
    CHECK(GetModuleFileNameA(h, path, sizeof path) > 0, "GetModuleFileName");
    size = GetFileVersionInfoSizeA(path, &handle);
    CHECK(size > 0 && size <= sizeof data, "version record of %lu bytes", (unsigned long)size);
    /* The size limits are tested again because CHECK does not stop the function, and data must not
       be filled or queried with a record that is absent or too large. */
    if (size == 0 || size > sizeof data || !GetFileVersionInfoA(path, 0, size, data)) {
        CHECK(0, "GetFileVersionInfo(%s)", path);
        return;
    }
    /* The backslash names the root block, which holds the fixed part. The returned pointer points
       into data, so it stays usable only while that buffer is left alone. */
    if (!VerQueryValueA(data, "\\", (void **)&fixed, &len) || len < sizeof *fixed) {
        CHECK(0, "no fixed version information");
        return;
    }
    CHECK(fixed->dwSignature == 0xFEEF04BDu, "signature %#lx", (unsigned long)fixed->dwSignature);
    CHECK(fixed->dwFileVersionMS == ms && fixed->dwFileVersionLS == ls, "file version %#lx %#lx",
          (unsigned long)fixed->dwFileVersionMS, (unsigned long)fixed->dwFileVersionLS);
    CHECK(fixed->dwProductVersionMS == ms && fixed->dwProductVersionLS == ls,
          "product version %#lx %#lx", (unsigned long)fixed->dwProductVersionMS,
          (unsigned long)fixed->dwProductVersionLS);
    CHECK(fixed->dwFileType == VFT_DLL, "file type %lu", (unsigned long)fixed->dwFileType);

    for (i = 0; i < sizeof strings / sizeof strings[0]; ++i) {
        const char *value = NULL;
        /* The middle part of the path selects a string table by language and code page in
           hexadecimal, 0409 and 04B0. Strings stored under another pair would not be found. */
        snprintf(key, sizeof key, "\\StringFileInfo\\040904B0\\%s", strings[i].key);
        /* an empty value may come back as no text at all */
        if (!VerQueryValueA(data, key, (void **)&value, &len) || len == 0) value = "";
        CHECK(strcmp(value, strings[i].value) == 0, "%s is \"%s\", not \"%s\"", strings[i].key,
              value, strings[i].value);
    }
}

/* A descriptor inside a larger host buffer of sentinel bytes: the catalogue
 * read back byte for byte, and every byte outside the written members kept. */
static void check_descriptor(const unsigned char *before, const unsigned char *after, size_t size,
                             int fn) {
    const FitFunctionInfo *info = (const FitFunctionInfo *)after;
    const Expected *e = &kFunctions[fn];
    size_t i;
    int32_t p;

    /* Runs over the whole buffer, not just the structure, so a write past its end is seen as well.
       zavo_written_byte decides which offsets are exempt from the comparison. */
    for (i = 0; i < size; ++i)
        if (!zavo_written_byte(i))
            CHECK(before[i] == after[i], "function %d: host byte %u changed", fn, (unsigned)i);
    /* The second half compares pointers, not text: display_name must be the very same string as
       name, and an equal copy elsewhere would fail. */
    CHECK(strcmp(info->name, e->name) == 0 && info->display_name == info->name, "function %d name",
          fn);
    CHECK(strcmp(info->description, e->description) == 0, "function %d description", fn);
    CHECK(strcmp(info->category, "Dielectric") == 0, "function %d category", fn);
    CHECK(strcmp(info->version, e->version) == 0, "function %d version", fn);
    CHECK(info->x_dimension == 1 && info->y_dimension == 2, "function %d dimensions", fn);
    CHECK(info->parameter_count == e->parameter_count, "function %d: %d parameters", fn,
          (int)info->parameter_count);
    /* Bounded by both counts, so a wrong count from the DLL, already recorded above, cannot lead
       the loop past the expected parameters. */
    for (p = 0; p < info->parameter_count && p < e->parameter_count; ++p) {
        CHECK(strcmp(info->parameter_names[p], kNames[p]) == 0, "function %d parameter %d name", fn,
              (int)p);
        CHECK(strcmp(info->parameter_descriptions[p], kDescriptions[p]) == 0,
              "function %d parameter %d description", fn, (int)p);
        CHECK(info->parameter_flags[p] == 1, "function %d parameter %d flag", fn, (int)p);
        /* Compares bit patterns, which is stricter than ==: 0.0 and -0.0 would count as different. */
        CHECK(memcmp(&info->parameter_defaults[p], &kDefaults[p], sizeof(double)) == 0,
              "function %d parameter %d default", fn, (int)p);
    }
}

/* Each call works on a copy of a prepared buffer. Both buffers are identical just before the call,
   so any difference afterwards was made by the DLL. */
static void check_descriptors(HMODULE h) {
    /* The 64 extra bytes lie behind the structure and stand for host memory that the DLL has no
       business touching. */
    enum { kSize = sizeof(FitFunctionInfo) + 64 };
    static unsigned char before[kSize], after[kSize];
    const get_info_fn get_info = (get_info_fn)entry(h, "fitfunc_get_info");
    const named_get_info_fn named[2] = {(named_get_info_fn)entry(h, "drc_drc_1hn1s_get_info"),
                                        (named_get_info_fn)entry(h, "drc_drc_1hn1s_dyre_get_info")};
    /* The valid indices are 0 and 1, so 2 is the first one past the end. 0xFFFFFFFF is -1 when
       read as signed and would slip through a signed test for index < 2. */
    const uint32_t rejected[2] = {2u, 0xFFFFFFFFu};
    uint32_t index;
    int fn, i;

    for (fn = 0; fn < 2; ++fn) {
        index = (uint32_t)fn;
        memset(before, 0xA5, kSize);
        /* The index goes into before, ahead of the copy, so that both buffers hold it and it does
           not show up as a change. */
        memcpy(before + offsetof(FitFunctionInfo, index), &index, sizeof index);
        memcpy(after, before, kSize);
        CHECK(get_info((FitFunctionInfo *)after) == FITFUNC_OK, "fitfunc_get_info(%d)", fn);
        check_descriptor(before, after, kSize, fn);

        /* the named filler neither reads nor writes index */
        index = 7u;
        /* 7 matches neither function, so a named filler that chose its function by index could not
           return the right description by luck. */
        memcpy(before + offsetof(FitFunctionInfo, index), &index, sizeof index);
        memcpy(after, before, kSize);
        named[fn]((FitFunctionInfo *)after);
        check_descriptor(before, after, kSize, fn);
    }
    for (i = 0; i < 2; ++i) {
        /* 0x5A is the bitwise complement of the 0xA5 used above, so no sentinel byte left from the
           earlier rounds can pass for a fresh one. */
        memset(before, 0x5A, kSize);
        memcpy(before + offsetof(FitFunctionInfo, index), &rejected[i], sizeof rejected[i]);
        memcpy(after, before, kSize);
        CHECK(get_info((FitFunctionInfo *)after) == FITFUNC_NO_SUCH_FUNCTION, "index %#lx accepted",
              (unsigned long)rejected[i]);
        /* A rejected index must leave the entire buffer as it was, including the members that a
           successful call fills in. */
        CHECK(memcmp(before, after, kSize) == 0, "index %#lx: record changed",
              (unsigned long)rejected[i]);
    }
}

static void check_values(HMODULE h) {
    const element5_fn eps_havneg = (element5_fn)entry(h, "eps_havneg");
    const element5_fn rho_drc = (element5_fn)entry(h, "rho_drc");
    const element4_fn sigma_bulk = (element4_fn)entry(h, "sigma_bulk");
    const element3_fn eps_dyre = (element3_fn)entry(h, "eps_dyre");
    const calculate_fn calculate = (calculate_fn)entry(h, "fitfunc_calculate");
    const ReferenceElement *e = kReferenceElements;
    /* The loop below pairs got[i] with e[i], so the four calls must stand in the order of the
       reference table, with the kRef constants numbering 0 to 3 in this same order. */
    const double _Complex got[4] = {
        eps_havneg(ZAVO_REF_ARGS5(e[kRefHavneg])), rho_drc(ZAVO_REF_ARGS5(e[kRefRhoDrc])),
        sigma_bulk(ZAVO_REF_ARGS4(e[kRefSigmaBulk])), eps_dyre(ZAVO_REF_ARGS3(e[kRefDyre]))};
    const ReferencePoint *points = kReferencePoints;
    size_t i;

    /* The tolerance is relative: rounding to ten digits shifts a value by at most 5e-10 of itself,
       and near10 allows 6e-10. An expected 2.0 thus accepts an error of 1.2e-9, an expected zero
       accepts zero alone, and a NaN fails. */
    for (i = 0; i < 4; ++i)
        CHECK(near10(creal(got[i]), e[i].re) && near10(cimag(got[i]), e[i].im),
              "%s = %.10g %+.10gi", e[i].name, creal(got[i]), cimag(got[i]));

    /* The size is taken from the array itself, because sizeof on the points pointer would not give
       the table's length. */
    for (i = 0; i < sizeof kReferencePoints / sizeof kReferencePoints[0]; ++i) {
        /* One frequency yields two doubles, the real part followed by the imaginary part. */
        double out[2];
        FitCalculation calc;
        /* Clears any member not assigned below, so the DLL does not receive leftover stack
           contents. */
        memset(&calc, 0, sizeof calc);
        calc.index = points[i].index;
        calc.point_count = 1;
        calc.x_values = &points[i].f;
        calc.y_values = out;
        calc.parameters = kReferenceParameters;
        CHECK(calculate(&calc) == FITFUNC_OK, "fitfunc_calculate status");
        CHECK(near10(out[0], points[i].eps_real) && near10(out[1], points[i].eps_imag),
              "function %u at %g Hz: %.10g, %.10g", (unsigned)points[i].index, points[i].f, out[0],
              out[1]);
    }
}

/* An evaluation on a thread of the host's own: Windows starts it with the
 * host's control word, and it must give the bits the main thread gets. */
struct evaluation {
    /* Passed by address to the second thread, which reads calculate and calc and writes x87. The
       main thread leaves it alone until that thread has ended. */
    calculate_fn calculate;
    FitCalculation calc;
    unsigned short x87;
};

static DWORD WINAPI evaluate_on_thread(LPVOID arg) {
    struct evaluation *e = (struct evaluation *)arg;
    /* Read before calculate runs, so it shows the control word the thread started with and not one
       the DLL might have left behind. */
    e->x87 = x87_control();
    return (DWORD)e->calculate(&e->calc);
}

static void check_threads(HMODULE h) {
    static const double freq[6] = {1e-2, 1, 100, 1e4, 1e6, 1e9};
    /* Six frequencies at two doubles each make twelve values. */
    double main_out[12], thread_out[12];
    struct evaluation e;
    HANDLE thread;
    DWORD status = 1;

    memset(&e, 0, sizeof e);
    e.calculate = (calculate_fn)entry(h, "fitfunc_calculate");
    e.calc.index = 1;
    e.calc.point_count = 6;
    e.calc.x_values = freq;
    e.calc.parameters = kReferenceParameters;
    e.calc.y_values = main_out;
    CHECK(e.calculate(&e.calc) == FITFUNC_OK, "evaluation on the main thread");

    /* Only the output pointer changes between the two runs, so a difference in the results can
       come only from the thread they ran on. */
    e.calc.y_values = thread_out;
    thread = CreateThread(NULL, 0, evaluate_on_thread, &e, 0, NULL);
    CHECK(thread != NULL, "CreateThread");
    if (thread == NULL) return;
    /* The wait must come before reading x87 and thread_out, and before returning: both objects
       live in this function's stack frame, which the thread is still using. */
    WaitForSingleObject(thread, INFINITE);
    GetExitCodeThread(thread, &status);
    CloseHandle(thread);
    CHECK(status == FITFUNC_OK, "evaluation on a second thread");
    CHECK(e.x87 == x87_control(), "second thread started with x87 control word %#x", e.x87);
    /* Compares bits where check_values allows a tolerance, since a different rounding or precision
       setting could change just the last digits. */
    CHECK(memcmp(main_out, thread_out, sizeof main_out) == 0,
          "second thread's results differ in their bits");
}

int main(void) {
    const unsigned short host_x87 = 0x27F;
    unsigned host_mxcsr;
    HMODULE h;
    int k;

    /* Set before the library is loaded, so that its start-up code already runs under this state.
       MXCSR is not set but read, and that reading is the baseline for the later comparisons. */
    set_x87_control(host_x87);
    host_mxcsr = mxcsr_control();

    h = LoadLibraryA("zavo.dll");
    if (h == NULL) {
        fprintf(stderr, "cannot load zavo.dll (error %lu)\n", (unsigned long)GetLastError());
        return 2;
    }
    /* Tested here and again after the calls, so a failure tells whether loading or calling changed
       the state. */
    CHECK(x87_control() == host_x87, "x87 control word %#x after loading", x87_control());
    CHECK(mxcsr_control() == host_mxcsr, "MXCSR control %#x after loading", mxcsr_control());

    /* Resolving every name first means a missing one ends the program before any function of the
       DLL is called. */
    for (k = 0; k < 12; ++k) (void)entry(h, kEntryPoints[k]);
    CHECK(strcmp(((package_name_fn)entry(h, "package_name"))(), "zavo") == 0, "package_name");
    CHECK(((functions_count_fn)entry(h, "functions_count"))() == 2, "functions_count");
    check_exports(h);
    check_version(h);
    check_descriptors(h);
    check_values(h);
    check_threads(h);

    CHECK(x87_control() == host_x87, "x87 control word %#x after calling", x87_control());
    CHECK(mxcsr_control() == host_mxcsr, "MXCSR control %#x after calling", mxcsr_control());

    /* Comes last because the function pointers and the descriptor strings refer to memory of the
       DLL, which may be unmapped from here on. */
    CHECK(FreeLibrary(h), "FreeLibrary");
    if (failures == 0) printf("Windows host: all checks passed\n");
    /* Exit status 0 means that every check passed and 1 that at least one failed; 2 is kept for a
       library that cannot be loaded or lacks an entry point. */
    return failures == 0 ? 0 : 1;
}
