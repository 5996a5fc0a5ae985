// The carried archive, built into the program's read-only data as one counted block of
// bytes: a 32-bit 1, the 32-bit byte count, then the archive itself. The build names the
// archive file in CARRIED_ARCHIVE_FILE (a quoted path).

// 32-bit Windows decorates C names with a leading underscore; 64-bit Windows does not.
#if defined(__i386__)
#define CARRIED_ARCHIVE_SYMBOL _CarriedArchive
#else
#define CARRIED_ARCHIVE_SYMBOL CarriedArchive
#endif

#ifndef CARRIED_ARCHIVE_FILE
#error "CARRIED_ARCHIVE_FILE must name the archive to carry"
#endif

    .section .rdata,"dr"
    .p2align 4
    .globl CARRIED_ARCHIVE_SYMBOL
CARRIED_ARCHIVE_SYMBOL:
    .long 1
    .long 2f - 1f
1:
    .incbin CARRIED_ARCHIVE_FILE
2:
