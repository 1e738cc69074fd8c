#pragma once
// libarchive as the archive reader uses it, loaded with dlopen when the first pack that
// needs it opens (an archive of another kind than ZIP, or a ZIP the ZIP reader leaves to
// it): a run on a directory or a plain ZIP maps none of libarchive's libraries (libxml2,
// ICU, nettle, the compressors). Its headers give the functions' types; the library is
// found by its soname, as the system's loader would find it.

#include <archive.h>
#include <archive_entry.h>

namespace platform {

// The libarchive functions the archive reader calls: X(name) for each archive_name.
// The list is laid out by hand.
// clang-format off
#define ZARNE_LIBARCHIVE_FUNCTIONS(X)                                                      \
  X(read_new) X(read_free) X(read_support_format_zip_seekable)                             \
  X(read_support_format_lha) X(read_support_format_7zip) X(read_support_format_rar)        \
  X(read_support_format_rar5) X(read_support_format_tar) X(read_support_format_cpio)       \
  X(read_support_format_iso9660) X(read_support_format_cab) X(read_support_filter_gzip)    \
  X(read_support_filter_bzip2) X(read_support_filter_xz) X(read_support_filter_lzma)       \
  X(read_support_filter_zstd) X(read_support_filter_lz4) X(read_support_filter_compress)   \
  X(read_set_read_callback) X(read_set_seek_callback) X(read_set_skip_callback)            \
  X(read_set_callback_data) X(read_open1) X(filter_code) X(filter_bytes) X(error_string)   \
  X(read_next_header) X(read_data_block) X(format) X(read_has_encrypted_entries)           \
  X(entry_pathname_utf8) X(entry_pathname) X(entry_is_encrypted) X(entry_filetype)         \
  X(entry_hardlink) X(entry_size_is_set) X(entry_size)
// clang-format on

struct LibarchiveApi {
#define ZARNE_LIBARCHIVE_POINTER(name) decltype(&::archive_##name) name = nullptr;
  ZARNE_LIBARCHIVE_FUNCTIONS(ZARNE_LIBARCHIVE_POINTER)
#undef ZARNE_LIBARCHIVE_POINTER
};

// The soname of libarchive on Linux.
inline constexpr const char* kLibarchiveLibrary = "libarchive.so.13";

// libarchive's functions, loaded at the first call and kept to the process's end. Throws
// ArchiveError (platform/archive_pack.hpp) when libarchive is not installed or lacks a
// function; a failed load is tried again at the next call.
const LibarchiveApi& Libarchive();

}  // namespace platform
