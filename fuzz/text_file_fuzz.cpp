// The run time's text files on any bytes. Reading: a script of reads (end tests, single
// characters, strings of a chosen length, line skips) runs on the file and, beside it, on
// a plain model of the text rules over the same bytes; every answer and every position
// must agree, and reading to the end must stop there. Padding in front moves the bytes
// across the buffer's edge, so that a CR and its LF fall in different buffer fills.
// Writing: the bytes written in pieces of chosen lengths, some as lines, must be the file.
//
// Input: a flags byte (bit 0: write instead of read; bits 1-3: the padding), a count of
// script bytes and the script, then the file's bytes.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "platform/dos_directory.hpp"
#include "platform/pc.hpp"
#include "platform/text_file.hpp"

namespace {

using platform::TextFile;

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kEndOfText = 26;
constexpr std::size_t kEdge = TextFile::kBufferSize;
constexpr std::array<std::size_t, 8> kPadding = {0,     1,         kEdge - 2,     kEdge - 1,
                                                 kEdge, kEdge + 1, 2 * kEdge - 1, 3 * kEdge - 1};

const fuzz::ScratchDir& Scratch() {
  static const fuzz::ScratchDir dir("zarne-fuzz-text");
  return dir;
}

// The text rules over bytes in memory.
class Model {
 public:
  explicit Model(std::string_view bytes) : bytes_(bytes) {}
  bool AtEnd() const { return at_ == bytes_.size(); }
  bool Eof() const { return AtEnd() || bytes_[at_] == kEndOfText; }
  bool Eoln() const { return Eof() || bytes_[at_] == kCr; }
  std::uint8_t ReadChar() {
    if (AtEnd()) return static_cast<std::uint8_t>(kEndOfText);
    return static_cast<std::uint8_t>(bytes_[at_++]);
  }
  std::string ReadString(std::size_t max_chars) {
    std::string text;
    while (text.size() < max_chars && !Eoln()) text += bytes_[at_++];
    return text;
  }
  void ReadLn() {
    while (!Eoln()) ++at_;
    if (AtEnd() || bytes_[at_] != kCr) return;
    ++at_;
    if (!AtEnd() && bytes_[at_] == kLf) ++at_;
  }
  std::size_t Position() const { return at_; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// One read of the script on both, with the same answer.
void Step(std::uint8_t op, TextFile& file, Model& model) {
  const std::size_t length = op >> 3;  // 0..31
  switch (op & 7) {
    case 0:
      FUZZ_CHECK(file.Eof() == model.Eof());
      break;
    case 1:
      FUZZ_CHECK(file.Eoln() == model.Eoln());
      break;
    case 2:
    case 3:
      FUZZ_CHECK(file.ReadChar() == model.ReadChar());
      break;
    case 4:
      FUZZ_CHECK(file.ReadString(length) == model.ReadString(length));
      break;
    case 5:
      FUZZ_CHECK(file.ReadString(255 + 64 * length) == model.ReadString(255 + 64 * length));
      break;
    default:
      file.ReadLn();
      model.ReadLn();
      break;
  }
}

void CheckReading(const platform::DosDirectory& dos, std::string_view bytes,
                  std::span<const std::uint8_t> script) {
  TextFile file;
  file.Assign(dos, "TEXT.TXT");
  file.Reset();
  Model model(bytes);
  for (const std::uint8_t op : script) Step(op, file, model);
  // Line by line to the end, as a reader of the whole text goes: it must get there, and
  // the lines must hold what the model says.
  std::size_t lines = 0;
  while (!model.Eof()) {
    FUZZ_CHECK(!file.Eof());
    FUZZ_CHECK(file.ReadString(255) == model.ReadString(255));
    file.ReadLn();
    model.ReadLn();
    FUZZ_CHECK(++lines <= bytes.size());
  }
  FUZZ_CHECK(file.Eof() && file.Eoln());
  // Behind the end of the text: 26 and no move, however often it is read.
  const std::size_t end_at = model.Position();
  for (int i = 0; i < 3; ++i) FUZZ_CHECK(file.ReadString(255) == model.ReadString(255));
  FUZZ_CHECK(model.Position() == end_at);
  if (model.AtEnd()) FUZZ_CHECK(file.ReadChar() == kEndOfText);
  file.Close();
}

void CheckWriting(const platform::DosDirectory& dos, const fuzz::ScratchDir& dir,
                  std::string_view bytes, std::span<const std::uint8_t> script) {
  TextFile file;
  file.Assign(dos, "TEXT.TXT");
  file.Rewrite();
  std::string expected;
  // Pieces as the script says, for a while; whatever is left goes in one write.
  for (std::size_t i = 0; i < 256 && !bytes.empty(); ++i) {
    const std::uint8_t op = script.empty() ? 0xFF : script[i % script.size()];
    // Pieces of 0..127 bytes, or whole buffers and more, so that a write meets the edge.
    const std::size_t wanted = (op & 0x80) != 0 ? (op & 0x7F) * 97 : (op & 0x7F);
    const std::string_view piece = bytes.substr(0, wanted);
    bytes.remove_prefix(piece.size());
    if ((op & 1) != 0) {
      file.WriteLn(piece);
      expected += std::string(piece) + "\r\n";
    } else {
      file.Write(piece);
      expected += piece;
    }
  }
  file.Write(bytes);
  expected += bytes;
  file.Close();
  FUZZ_CHECK(fuzz::GetFile(dir.Path() / "TEXT.TXT") == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const std::uint8_t flags = input.Byte();
  const std::span<const std::uint8_t> script = input.Bytes(input.Byte() % 64);
  std::string bytes(kPadding[(flags >> 1) & 7], 'x');
  bytes += fuzz::AsText(input.Rest());

  const fuzz::ScratchDir& dir = Scratch();
  dir.Fresh();
  fuzz::QuietHost host;
  platform::Pc pc(host, dir.Str());
  const int exit_code = platform::RunProgram(pc, [&] {
    if ((flags & 1) != 0) {
      CheckWriting(pc.Dos(), dir, bytes, script);
    } else {
      fuzz::PutFile(dir.Path() / "TEXT.TXT", bytes);
      CheckReading(pc.Dos(), bytes, script);
    }
  });
  FUZZ_CHECK(exit_code == 0);
  return 0;
}
