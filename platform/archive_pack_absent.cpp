// ArchivePack in a build without libarchive (the web build, where the page unpacks a ZIP
// into a directory itself): a pack that isn't a directory is refused with that reason.
#include "platform/archive_pack.hpp"

namespace platform {

ArchivePack::ArchivePack(const std::string& path, std::uint64_t work_budget)
    : path_(path), work_budget_(work_budget) {
  throw ArchiveError("is not a directory, and this build reads no archives");
}

ArchivePack::~ArchivePack() = default;

std::uint64_t ArchivePack::Extract(const ArchiveEntry& /*entry*/, int /*out_fd*/,
                                   std::uint64_t /*limit*/) const {
  throw ArchiveError("is not a directory, and this build reads no archives");
}

}  // namespace platform
