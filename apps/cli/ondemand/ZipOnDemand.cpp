// The functions of libzip that the folder archives use (backup and restore), loaded on demand.
#include <zip.h>

#include <cstdarg>
#include <cstdio>
#include <type_traits>

#include "apps/cli/ondemand/OnDemandLibrary.h"

extern "C" {

// The signature must stay that of zip.h: with C linkage a different parameter list would conflict
// with the header's declaration, and decltype(&zip_open) is also the type the looked-up address is
// cast to.
zip_t* zip_open(const char* path, int flags, int* error) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_open, path, flags, error);
}
zip_t* zip_open_from_source(zip_source_t* source, int flags, zip_error_t* error) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_open_from_source, source, flags, error);
}
// On failure libzip keeps the archive open, so the caller still has to end it with zip_discard;
// the result is passed back unchanged for that decision.
int zip_close(zip_t* archive) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_close, archive);
}
void zip_discard(zip_t* archive) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_discard, archive);
}
zip_int64_t zip_dir_add(zip_t* archive, const char* name, zip_flags_t flags) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_dir_add, archive, name, flags);
}
// On success the archive takes over the source; on a negative result it stays the caller's, to
// release with zip_source_free.
zip_int64_t zip_file_add(zip_t* archive, const char* name, zip_source_t* source, zip_flags_t flags) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_file_add, archive, name, source, flags);
}
zip_file_t* zip_fopen_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_fopen_index, archive, index, flags);
}
zip_int64_t zip_fread(zip_file_t* file, void* buffer, zip_uint64_t size) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_fread, file, buffer, size);
}
int zip_fclose(zip_file_t* file) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_fclose, file);
}
// The returned error object belongs to the archive and is not to be freed, so it must be read
// before the archive is closed or discarded.
zip_error_t* zip_get_error(zip_t* archive) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_get_error, archive);
}
const char* zip_get_name(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_get_name, archive, index, flags);
}
zip_int64_t zip_get_num_entries(zip_t* archive, zip_flags_t flags) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_get_num_entries, archive, flags);
}
zip_int64_t zip_name_locate(zip_t* archive, const char* name, zip_flags_t flags) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_name_locate, archive, name, flags);
}
int zip_stat_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_stat_index, archive, index, flags, stat);
}
void zip_stat_init(zip_stat_t* stat) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_stat_init, stat);
}
// Only the calls into libzip are forwarded. The callback, free_state and state pointers go through
// as they are, and the library then calls the tool's functions directly.
int zip_register_cancel_callback_with_state(zip_t* archive, zip_cancel_callback callback,
                                            void (*free_state)(void*), void* state) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_register_cancel_callback_with_state, archive, callback, free_state,
                  state);
}
int zip_register_progress_callback_with_state(zip_t* archive, double precision,
                                              zip_progress_callback callback, void (*free_state)(void*),
                                              void* state) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_register_progress_callback_with_state, archive, precision, callback,
                  free_state, state);
}

void zip_error_init(zip_error_t* error) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_error_init, error);
}
void zip_error_fini(zip_error_t* error) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_error_fini, error);
}
void zip_error_set(zip_error_t* error, int zipError, int systemError) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_error_set, error, zipError, systemError);
}
int zip_error_code_zip(const zip_error_t* error) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_error_code_zip, error);
}
zip_int64_t zip_error_to_data(const zip_error_t* error, void* data, zip_uint64_t length) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_error_to_data, error, data, length);
}

// A nonzero freeWhenDone hands the buffer to libzip, which releases it with free(); with zero the
// caller must keep the data alive as long as the source uses it.
zip_source_t* zip_source_buffer(zip_t* archive, const void* data, zip_uint64_t length, int freeWhenDone) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_source_buffer, archive, data, length, freeWhenDone);
}
zip_source_t* zip_source_filep(zip_t* archive, FILE* file, zip_uint64_t start, zip_int64_t length) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_source_filep, archive, file, start, length);
}
zip_source_t* zip_source_function_create(zip_source_callback callback, void* state, zip_error_t* error) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_source_function_create, callback, state, error);
}
void zip_source_free(zip_source_t* source) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_source_free, source);
}
zip_int64_t zip_source_seek_compute_offset(zip_uint64_t offset, zip_uint64_t length, void* data,
                                           zip_uint64_t dataLength, zip_error_t* error) {
    QEL_ON_DEMAND(QEL_SONAME_ZIP, zip_source_seek_compute_offset, offset, length, data, dataLength, error);
}

// A variable argument list cannot be passed on: the bitmap is computed here, as libzip does
// (the commands' bits, up to a negative command). The list starts after an enumeration, which
// is passed as the int it promotes to, as libzip itself assumes.
static_assert(std::is_same_v<decltype(+zip_source_cmd_t{}), int>);
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif
// Builds a mask in which the command with value n has the bit 1 << n. For OPEN, READ, CLOSE, STAT,
// -1 the values 0, 1, 2 and 3 give 1 | 2 | 4 | 8 = 15. The bit of first is set before the loop,
// because va_arg reads only what follows that parameter.
zip_int64_t zip_source_make_command_bitmap(zip_source_cmd_t first, ...) {
    zip_int64_t bitmap = ZIP_SOURCE_MAKE_COMMAND_BITMASK(first);
    va_list commands;
    va_start(commands, first);
    // The list must end with a negative value: it is the only stop, and reading beyond the passed
    // arguments is undefined. When -1 comes right after first, the loop body is skipped and the
    // mask holds one bit.
    for (int command = va_arg(commands, int); command >= 0; command = va_arg(commands, int)) {
        bitmap |= ZIP_SOURCE_MAKE_COMMAND_BITMASK(command);
    }
    // Each va_start needs its va_end in the same function, so no return may be added between them.
    va_end(commands);
    return bitmap;
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

}  // extern "C"
