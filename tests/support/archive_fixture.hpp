#pragma once
// Archives made in a test: any format libarchive writes, entries of any name and type,
// a hand-made LHA file (-lh0-, stored), which libarchive can read but not write, and a
// compressed tar whose first entry is gigabytes of zeros in a file of a few kilobytes.

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace archive_fixture {

struct Item {
  Item(std::string path_in, std::string data_in = {}, unsigned type_in = AE_IFREG,
       std::string hardlink_in = {})
      : path(std::move(path_in)),
        data(std::move(data_in)),
        type(type_in),
        hardlink(std::move(hardlink_in)) {}
  std::string path;
  std::string data;
  unsigned type = AE_IFREG;  // AE_IFDIR, AE_IFLNK (data: the target), AE_IFCHR, ...
  std::string hardlink;      // a hard link entry to this earlier path
};

// `format`: "zip", "7zip", "ustar" ("pax"), "cpio"; `filter`: "", "gzip", "xz", ...
// `passphrase`: a ZIP encrypted with it.
inline void Write(const std::string& path, const std::vector<Item>& items,
                  const std::string& format = "zip", const std::string& filter = "",
                  const std::string& passphrase = "") {
  archive* out = archive_write_new();
  if (archive_write_set_format_by_name(out, format.c_str()) != ARCHIVE_OK ||
      (!filter.empty() && archive_write_add_filter_by_name(out, filter.c_str()) != ARCHIVE_OK) ||
      (!passphrase.empty() &&
       (archive_write_set_options(out, "zip:encryption=zipcrypt") != ARCHIVE_OK ||
        archive_write_set_passphrase(out, passphrase.c_str()) != ARCHIVE_OK)) ||
      archive_write_open_filename(out, path.c_str()) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(out));
  }
  for (const Item& item : items) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, item.path.c_str());
    archive_entry_set_filetype(entry, item.type);
    archive_entry_set_perm(entry, item.type == AE_IFDIR ? 0755 : 0644);
    if (!item.hardlink.empty()) archive_entry_set_hardlink(entry, item.hardlink.c_str());
    if (item.type == AE_IFLNK) archive_entry_set_symlink(entry, item.data.c_str());
    const bool has_data = item.type == AE_IFREG && item.hardlink.empty();
    archive_entry_set_size(entry, has_data ? static_cast<la_int64_t>(item.data.size()) : 0);
    archive_write_header(out, entry);
    if (has_data) archive_write_data(out, item.data.data(), item.data.size());
    archive_entry_free(entry);
  }
  archive_write_close(out);
  archive_write_free(out);
}

inline std::uint16_t Crc16(const std::string& data) {
  std::uint16_t crc = 0;
  for (const char c : data) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// An LHA archive of stored files, level 0 headers.
inline void WriteLha(const std::string& path, const std::vector<Item>& files) {
  std::string bytes;
  const auto put32 = [](std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  for (const Item& file : files) {
    std::string header = "-lh0-";
    put32(header, static_cast<std::uint32_t>(file.data.size()));  // packed
    put32(header, static_cast<std::uint32_t>(file.data.size()));  // original
    put32(header, 0x5A210000);                                    // DOS time and date
    header += '\x20';                                             // attribute
    header += '\x00';                                             // header level 0
    header += static_cast<char>(file.path.size());
    header += file.path;
    const std::uint16_t crc = Crc16(file.data);
    header += static_cast<char>(crc & 0xFF);
    header += static_cast<char>(crc >> 8);
    unsigned sum = 0;
    for (const char c : header) sum += static_cast<std::uint8_t>(c);
    bytes += static_cast<char>(header.size());
    bytes += static_cast<char>(sum & 0xFF);
    bytes += header;
    bytes += file.data;
  }
  bytes += '\0';
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// `data` compressed as one stream of `filter` ("bzip2", "gzip", "zstd").
inline std::string Compressed(const std::string& data, const std::string& filter) {
  archive* out = archive_write_new();
  std::string bytes(data.size() + (1 << 16), '\0');
  std::size_t used = 0;
  archive_write_set_format_raw(out);
  archive_write_set_bytes_in_last_block(out, 1);
  if (archive_write_add_filter_by_name(out, filter.c_str()) != ARCHIVE_OK ||
      archive_write_open_memory(out, bytes.data(), bytes.size(), &used) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(out));
  }
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, "data");
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_write_header(out, entry);
  archive_write_data(out, data.data(), data.size());
  archive_entry_free(entry);
  archive_write_close(out);
  archive_write_free(out);
  bytes.resize(used);
  return bytes;
}

// A ustar header of a regular file.
inline std::string TarHeader(const std::string& name, std::uint64_t size) {
  std::string header(512, '\0');
  name.copy(header.data(), std::min<std::size_t>(name.size(), 100));
  std::snprintf(&header[100], 8, "%07o", 0644u);
  std::snprintf(&header[108], 8, "%07o", 0u);
  std::snprintf(&header[116], 8, "%07o", 0u);
  std::snprintf(&header[124], 12, "%011llo", static_cast<unsigned long long>(size));
  std::snprintf(&header[136], 12, "%011o", 0u);
  header[156] = '0';
  std::memcpy(&header[257],
              "ustar\0"
              "00",
              8);
  std::memset(&header[148], ' ', 8);
  unsigned sum = 0;
  for (const char c : header) sum += static_cast<unsigned char>(c);
  std::snprintf(&header[148], 8, "%06o", sum);
  return header;
}

// A tar in `filter` whose first entry, `huge_name`, holds `zero_bytes` zeros, followed by
// `files` (regular files). The readers go on through concatenated streams, so the zeros
// are one stream of 64 MiB written again and again: gigabytes are made in a moment.
inline void WriteZerosFirst(const std::string& path, const std::string& filter,
                            std::uint64_t zero_bytes, const std::vector<Item>& files,
                            const std::string& huge_name = "HUGE.BIN") {
  constexpr std::uint64_t kChunk = 64u << 20;
  std::ofstream out(path, std::ios::binary);
  const auto put = [&](const std::string& bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  put(Compressed(TarHeader(huge_name, zero_bytes), filter));
  const std::string chunk = Compressed(std::string(kChunk, '\0'), filter);
  // The entry's zeros and the padding to its last 512-byte block, zeros as well.
  for (std::uint64_t left = (zero_bytes + 511) / 512 * 512; left > 0;) {
    const std::uint64_t part = std::min(left, kChunk);
    put(part == kChunk ? chunk : Compressed(std::string(part, '\0'), filter));
    left -= part;
  }
  std::string rest;
  for (const Item& file : files) {
    rest += TarHeader(file.path, file.data.size()) + file.data;
    rest.append((512 - file.data.size() % 512) % 512, '\0');
  }
  rest.append(1024, '\0');
  put(Compressed(rest, filter));
}

}  // namespace archive_fixture
