// ArchivePack in a build without libarchive (the web build, where the page unpacks a ZIP
// into a directory itself): a pack that isn't a directory is refused with that reason.
#include "platform/archive_pack.hpp"

namespace platform {

struct ArchivePack::Reader {};

ArchivePack::ArchivePack(const std::string& path, std::uint64_t work_budget)
    : path_(path), work_budget_(work_budget) {
  throw ArchiveError("is not a directory, and this build reads no archives");
}

ArchivePack::~ArchivePack() = default;

std::uint64_t ArchivePack::Extract(const ArchiveEntry& /*entry*/, int /*out_fd*/,
                                   std::uint64_t /*limit*/) const {
  throw ArchiveError("is not a directory, and this build reads no archives");
}

std::vector<std::uint8_t> ArchivePack::ReadHead(const ArchiveEntry& /*entry*/,
                                                std::size_t /*max_bytes*/) const {
  throw ArchiveError("is not a directory, and this build reads no archives");
}

void ArchivePack::ReadTails(std::span<const std::size_t> /*wanted*/, std::size_t /*tail_size*/,
                            std::uint64_t /*entry_limit*/, std::uint64_t /*total_limit*/,
                            const TailSink& /*take*/) const {}

}  // namespace platform
