// How the archive reader gets at an entry: a ZIP through its central directory, each
// entry in place (damage elsewhere in the file can't touch it), checked against its CRC
// and size, a ZIP it doesn't read left to libarchive; a stream walked once when its
// entries are read in order; and the kind of archive told from the file's first bytes.

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/archive_pack.hpp"
#include "platform/archive_signature.hpp"
#include "tests/support/archive_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using archive_fixture::Item;
using platform::ArchiveEntry;
using platform::ArchiveError;
using platform::ArchivePack;

// A member of a ZIP written by hand, so that a test can give it any method, flag, size,
// CRC or extra field.
struct Member {
  Member(std::string name_in, std::string data_in)
      : name(std::move(name_in)), data(std::move(data_in)) {}
  std::string name;
  std::string data;          // as it is read out
  std::uint16_t method = 8;  // 0 stored, 8 deflated (the data is deflated here), else as is
  std::uint16_t flags = 0;
  std::uint16_t made_by = 0x031E;  // Unix
  std::uint32_t unix_mode = 0100644;
  std::string extra;
  std::string stored;            // for another method: the bytes stored
  int crc_change = 0;            // added to the true CRC-32
  std::int64_t size_change = 0;  // added to the true size in the directory
};

void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

std::string Deflated(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The ZIP's bytes, after `prefix` (a self-extracting program's, say).
std::string ZipOf(const std::vector<Member>& members, const std::string& prefix = "") {
  std::string file = prefix;
  std::string directory;
  for (const Member& m : members) {
    const std::string stored = m.method == 0 ? m.data : m.method == 8 ? Deflated(m.data) : m.stored;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), static_cast<uInt>(m.data.size())) +
        static_cast<std::uint32_t>(m.crc_change));
    const auto size =
        static_cast<std::uint32_t>(static_cast<std::int64_t>(m.data.size()) + m.size_change);
    const auto offset = static_cast<std::uint32_t>(file.size() - prefix.size());
    std::string common;
    Put16(common, 20);
    Put16(common, m.flags);
    Put16(common, m.method);
    Put32(common, 0);  // time and date
    Put32(common, crc);
    Put32(common, static_cast<std::uint32_t>(stored.size()));
    Put32(common, size);
    Put16(common, static_cast<unsigned>(m.name.size()));
    Put16(common, static_cast<unsigned>(m.extra.size()));
    file += "PK\x03\x04" + common + m.name + m.extra + stored;
    directory += "PK\x01\x02";
    Put16(directory, m.made_by);
    directory += common;
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, m.unix_mode << 16);
    Put32(directory, offset);
    directory += m.name + m.extra;
  }
  const auto directory_offset = static_cast<std::uint32_t>(file.size() - prefix.size());
  file += directory;
  file += std::string("PK\x05\x06\0\0\0\0", 8);
  Put16(file, static_cast<unsigned>(members.size()));
  Put16(file, static_cast<unsigned>(members.size()));
  Put32(file, static_cast<std::uint32_t>(directory.size()));
  Put32(file, directory_offset);
  Put16(file, 0);
  return file;
}

class ArchiveReading : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    dir_.Put(name, bytes);
    return dir_.File(name);
  }
  std::string Extract(const ArchivePack& pack, const std::string& name) {
    for (const ArchiveEntry& entry : pack.Entries()) {
      if (entry.name != name) continue;
      const std::string path = dir_.File("out");
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      try {
        pack.Extract(entry, fd, 1ull << 30);
      } catch (...) {
        ::close(fd);
        throw;
      }
      ::close(fd);
      return dir_.Get("out");
    }
    throw std::runtime_error("no entry " + name);
  }
  static std::vector<std::string> Names(const ArchivePack& pack) {
    std::vector<std::string> names;
    for (const ArchiveEntry& entry : pack.Entries()) names.push_back(entry.name);
    return names;
  }

  test_support::TempDir dir_{"zarne-reading"};
};

// What the directory says is what is listed and read out: stored and deflated data, a
// folder, the Unicode path field over the stored name, links and devices left out, a
// name with a NUL in it passed over, and every offset moved by a prefix before the
// archive.
TEST_F(ArchiveReading, AZipIsListedAndReadThroughItsDirectory) {
  std::string unicode_path = "\x01";
  const std::string raw_name = "caf\x82.ans";
  Put32(unicode_path,
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(raw_name.data()),
                                         static_cast<uInt>(raw_name.size()))));
  unicode_path += "caf\xC3\xA9.ans";
  std::string extra = "\x75\x70";
  Put16(extra, static_cast<unsigned>(unicode_path.size()));
  extra += unicode_path;
  const std::string big(300000, 'z');
  Member link{"LINK.ZAR", "/etc/passwd"};
  link.unix_mode = 0120777;
  Member folder{"SUB/", ""};
  folder.unix_mode = 040755;
  Member stored{"STORED.ZAR", "plain bytes"};
  stored.method = 0;
  Member unicode{raw_name, "accent"};
  unicode.extra = extra;
  const Member nul(std::string("NUL\0.ZAR", 8), "not a name");
  const std::vector<Member> members = {stored, {"BIG.ZAR", big}, link, folder, unicode, nul};
  for (const std::string& prefix : {std::string(), std::string("MZ") + std::string(5000, '\x90')}) {
    SCOPED_TRACE(prefix.size());
    const ArchivePack pack(Write("pack.zip", ZipOf(members, prefix)));
    EXPECT_FALSE(pack.ThroughLibarchive());
    EXPECT_EQ(Names(pack),
              (std::vector<std::string>{"SUB", "STORED.ZAR", "BIG.ZAR", "caf\xC3\xA9.ans"}));
    EXPECT_EQ(Extract(pack, "STORED.ZAR"), "plain bytes");
    EXPECT_EQ(Extract(pack, "BIG.ZAR"), big);
    EXPECT_EQ(Extract(pack, "caf\xC3\xA9.ans"), "accent");
    EXPECT_EQ(pack.ReadHead(pack.Entries()[2], 5), std::vector<std::uint8_t>(5, 'z'));
    // Each byte inflated counts, the whole block a head lies in included.
    EXPECT_EQ(pack.WorkDone(), big.size() + 65536 + 11 + 6);
  }
}

// An entry is opened where the directory says it lies: the data before it is never read,
// so damage there leaves it whole; its own damage is found by its CRC-32 and its size.
TEST_F(ArchiveReading, AZipEntryIsReadInPlaceAndCheckedAgainstItsDirectory) {
  Member damaged{"FIRST.ZAR", std::string(5000, 'a')};
  const std::string zip = ZipOf({damaged, {"LATE.ZAR", "late"}});
  std::string broken = zip;
  broken[40] = static_cast<char>(broken[40] ^ 0x55);  // inside FIRST.ZAR's deflated data
  const ArchivePack pack(Write("pack.zip", broken));
  EXPECT_EQ(Extract(pack, "LATE.ZAR"), "late");
  EXPECT_THROW(Extract(pack, "FIRST.ZAR"), ArchiveError);

  Member wrong_crc{"CRC.ZAR", "checked"};
  wrong_crc.crc_change = 1;
  Member longer{"LONGER.ZAR", std::string(200000, 'b')};  // more than its directory says
  longer.size_change = -100000;
  Member shorter{"SHORTER.ZAR", "short"};
  shorter.size_change = 10;
  Member stored_longer{"STORED.ZAR", "stored"};
  stored_longer.method = 0;
  stored_longer.size_change = 3;
  const ArchivePack lying(Write("lying.zip", ZipOf({wrong_crc, longer, shorter, stored_longer})));
  for (const std::string name : {"CRC.ZAR", "LONGER.ZAR", "SHORTER.ZAR", "STORED.ZAR"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(Extract(lying, name), ArchiveError);
  }
  // The entry that inflates past its size was stopped within a block of it.
  EXPECT_LT(lying.WorkDone(), 100000u + 2 * 65536u + 200u);
}

// A ZIP with a method the directory reader lacks, or none it can make out, goes to
// libarchive, which reads it as before; an encrypted one is refused either way.
TEST_F(ArchiveReading, AZipTheDirectoryReaderLacksIsLeftToLibarchive) {
  Member bzip2{"PACKED.ZAR", "bzip2 data"};
  bzip2.method = 12;
  bzip2.stored = archive_fixture::Compressed(bzip2.data, "bzip2");
  const ArchivePack other(Write("bzip2.zip", ZipOf({bzip2, {"PLAIN.ZAR", "plain"}})));
  EXPECT_TRUE(other.ThroughLibarchive());
  EXPECT_EQ(Extract(other, "PACKED.ZAR"), "bzip2 data");
  EXPECT_EQ(Extract(other, "PLAIN.ZAR"), "plain");

  Member secret{"SECRET.ZAR", "hidden"};
  secret.flags = 1;
  EXPECT_THROW(ArchivePack(Write("secret.zip", ZipOf({secret}))), ArchiveError);
  EXPECT_THROW(ArchivePack(Write("cut.zip", ZipOf({{"A.ZAR", "a"}}).substr(0, 40))), ArchiveError);
}

// A compressed stream's entries read in the archive's order cost one pass over it, after
// the listing's; going back to an earlier entry starts a pass again.
TEST_F(ArchiveReading, AStreamReadInOrderIsDecompressedOnce) {
  constexpr std::size_t kEntries = 16;
  constexpr std::size_t kSize = 1 << 20;
  std::vector<Item> items;
  for (std::size_t i = 0; i < kEntries; ++i) {
    items.emplace_back("E" + std::to_string(10 + i) + ".BIN",
                       std::string(kSize, static_cast<char>('a' + i)));
  }
  archive_fixture::Write(dir_.File("pack.tar.gz"), items, "ustar", "gzip");
  const ArchivePack pack(dir_.File("pack.tar.gz"));
  EXPECT_TRUE(pack.ThroughLibarchive());
  const std::uint64_t listed = pack.WorkDone();
  for (std::size_t i = 0; i < kEntries; ++i) {
    const std::string name = "E" + std::to_string(10 + i) + ".BIN";
    if (i % 2 == 0) {
      EXPECT_EQ(pack.ReadHead(pack.Entries()[i], 3),
                std::vector<std::uint8_t>(3, static_cast<std::uint8_t>('a' + i)));
    } else {
      EXPECT_EQ(Extract(pack, name), items[i].data) << name;
    }
  }
  const std::uint64_t in_order = pack.WorkDone() - listed;
  EXPECT_LT(in_order, listed + 2 * 65536);
  EXPECT_GE(in_order, listed - kSize);
  Extract(pack, "E10.BIN");  // back to the first: a new pass
  EXPECT_GE(pack.WorkDone() - listed - in_order, kSize);
  EXPECT_LT(pack.WorkDone() - listed - in_order, kSize + 2 * 65536);
}

// The kind of archive is told from the signature alone: anything else is no archive, and
// nothing but the ZIP reader is needed for a ZIP.
TEST_F(ArchiveReading, TheKindOfArchiveIsToldByItsSignature) {
  const std::vector<Item> items = {Item("A.ZAR", "art")};
  struct Case {
    std::string file;
    std::string format;
    std::string filter;
    platform::ArchiveKind kind;
  };
  const std::vector<Case> cases = {
      {"a.zip", "zip", "", platform::ArchiveKind::kZip},
      {"a.tar", "ustar", "", platform::ArchiveKind::kLibarchive},
      {"a.tar.gz", "pax", "gzip", platform::ArchiveKind::kLibarchive},
      {"a.tar.bz2", "ustar", "bzip2", platform::ArchiveKind::kLibarchive},
      {"a.tar.xz", "ustar", "xz", platform::ArchiveKind::kLibarchive},
      {"a.tar.zst", "ustar", "zstd", platform::ArchiveKind::kLibarchive},
      {"a.tar.lzma", "ustar", "lzma", platform::ArchiveKind::kLibarchive},
      {"a.tar.lz4", "ustar", "lz4", platform::ArchiveKind::kLibarchive},
      {"a.tar.Z", "ustar", "compress", platform::ArchiveKind::kLibarchive},
      {"a.7z", "7zip", "", platform::ArchiveKind::kLibarchive},
      {"a.cpio", "cpio", "", platform::ArchiveKind::kLibarchive},
      {"a.newc", "newc", "", platform::ArchiveKind::kLibarchive},
      {"a.iso", "iso9660", "", platform::ArchiveKind::kLibarchive},
  };
  const auto kind_of = [&](const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const platform::ArchiveKind kind =
        platform::ArchiveKindOf(fd, static_cast<std::uint64_t>(::lseek(fd, 0, SEEK_END)));
    ::close(fd);
    return kind;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    archive_fixture::Write(dir_.File(c.file), items, c.format, c.filter);
    EXPECT_EQ(kind_of(dir_.File(c.file)), c.kind);
    EXPECT_EQ(Extract(ArchivePack(dir_.File(c.file)), "A.ZAR"), "art");
  }
  archive_fixture::WriteLha(dir_.File("a.lzh"), items);
  EXPECT_EQ(kind_of(dir_.File("a.lzh")), platform::ArchiveKind::kLibarchive);
  for (const std::string& text :
       {std::string("just text\n"), std::string(), std::string("PK"), std::string(600, '\0')}) {
    EXPECT_EQ(kind_of(Write("text", text)), platform::ArchiveKind::kNone) << text.size();
  }
}

}  // namespace
