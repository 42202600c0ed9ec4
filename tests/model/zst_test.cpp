// Compressed model files: what is written decompresses (by the Zstandard
// library itself) to the plain text byte for byte, in the same bytes for
// any number of threads, and reads back to the same model by one reader
// or several, with or without the frame list and whatever the file's name;
// damaged or cut-off data is a format error that says where.
#include <gtest/gtest.h>
#include <zstd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/thread_budget.h"
#include "common/tuning.h"
#include "model_testing.h"

namespace {

using ufm_test::describe_difference;
using ufm_test::load_path;
using ufm_test::model_text;
using ufm_test::read_file;
using ufm_test::sample_model;
using ufm_test::scratch_path;
using ufm_test::write_file;

// Small frames and, with `readers` > 1, readers that share any file.
ttuning small_frames(unsigned readers = 0) {
  ttuning t;
  t.zst_frame = 61;
  if (readers > 1) {
    t.shared_read_from = 1;
    t.readers = readers;
  }
  return t;
}

std::string decompress(const std::string& bytes) {
  std::string text;
  ZSTD_DCtx* d = ZSTD_createDCtx();
  ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
  std::size_t r = 1;
  while (in.pos < in.size) {
    char buf[4096];
    ZSTD_outBuffer out{buf, sizeof buf, 0};
    r = ZSTD_decompressStream(d, &out, &in);
    if (ZSTD_isError(r)) {
      ADD_FAILURE() << ZSTD_getErrorName(r);
      break;
    }
    text.append(buf, out.pos);
  }
  ZSTD_freeDCtx(d);
  EXPECT_EQ(r, 0u) << "the data ends inside a frame";
  return text;
}

std::string write_compressed(const tuua& u, const std::string& name, unsigned threads) {
  ttuning_scope frames(small_frames());
  set_thread_budget(threads);
  const std::string path = scratch_path(name);
  EXPECT_EQ(u.WriteFormalUUA(path), ERR_OK);
  set_thread_budget(0);
  return read_file(path);
}

TEST(Zst, WrittenTextIsThePlainTextInTheSameBytesForAnyThreads) {
  const tuua u = sample_model();
  const std::string text = model_text(u);
  ASSERT_GT(text.size(), 10 * small_frames().zst_frame);  // many frames
  const std::string one = write_compressed(u, "m1.ufm.zst", 1);
  EXPECT_EQ(decompress(one), text);
  for (unsigned threads : {2u, 5u}) EXPECT_EQ(write_compressed(u, "mn.ufm.zst", threads), one) << threads;
  // A name without ".zst" is written plain.
  ttuning_scope frames(small_frames());
  ASSERT_EQ(u.WriteFormalUUA(scratch_path("m.ufm")), ERR_OK);
  EXPECT_EQ(read_file(scratch_path("m.ufm")), text);
}

TEST(Zst, ReadsBackByOneReaderOrManyWithOrWithoutTheFrameListUnderAnyName) {
  const tuua u = sample_model();
  const std::string text = model_text(u);
  const std::string bytes = write_compressed(u, "w.ufm.zst", 3);
  // The frame list is the last skippable frame: 8 bytes of header, 8 per
  // frame and 12 at the end.
  const std::size_t frames = (text.size() + small_frames().zst_frame - 1) / small_frames().zst_frame;
  const std::string unlisted = bytes.substr(0, bytes.size() - (8 + 8 * frames + 12));
  std::vector<char> one(ZSTD_compressBound(text.size()));
  one.resize(ZSTD_compress(one.data(), one.size(), text.data(), text.size(), 1));
  // A frame list that does not fit the frames is passed over.
  std::string lying = bytes;
  lying[bytes.size() - (8 * frames + 12) + 4] ^= 0x01;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"as written", bytes},
      {"without the frame list", unlisted},
      {"one frame by the library", std::string(one.begin(), one.end())},
      {"a frame list that does not fit", lying},
  };
  const ufm_test::tloaded plain = load_path(write_file("plain.ufm", text));
  for (const auto& [what, content] : files) {
    for (const char* name : {"r.ufm.zst", "r.ufm", "r.model"}) {
      for (unsigned readers : {1u, 2u, 4u}) {
        ttuning_scope shared(small_frames(readers));
        const ufm_test::tloaded r = load_path(write_file(name, content));
        const std::string where = what + ", " + name + ", " + std::to_string(readers) + " readers";
        ASSERT_EQ(r.code, ERR_OK) << where << ": " << r.place;
        EXPECT_EQ(r.out, plain.out) << where;
        EXPECT_TRUE(r.model == u) << where << describe_difference(r.model, u);
      }
    }
  }
}

TEST(Zst, DamagedOrCutOffDataIsAFormatErrorThatSaysWhere) {
  const tuua u = sample_model();
  const std::string bytes = write_compressed(u, "d.ufm.zst", 2);
  // Where the first frames end.
  std::vector<std::size_t> ends;
  for (std::size_t at = 0; ends.size() < 5;) {
    const std::size_t n = ZSTD_findFrameCompressedSize(bytes.data() + at, bytes.size() - at);
    ASSERT_FALSE(ZSTD_isError(n));
    ends.push_back(at += n);
  }
  const std::size_t first = ends[0];
  auto flipped = [&](std::size_t at) {
    std::string b = bytes;
    b[at] = static_cast<char>(b[at] ^ 0x5A);
    return b;
  };
  struct tcase {
    std::string what, content, place;
  };
  const std::vector<tcase> cases = {
      {"cut inside the first frame", bytes.substr(0, first / 2), "ends inside a frame, after "},
      {"cut inside a later frame", bytes.substr(0, ends[3] + 5), "ends inside a frame, after 244 bytes of text"},
      // The text then ends inside a section.
      {"cut after a frame", bytes.substr(0, ends[4]), "line 28: the file ends inside"},
      {"a byte of the first frame changed", flipped(first / 2), "damaged near byte"},
      {"a byte of the first frame's checksum changed", flipped(first - 1), "damaged near byte"},
      {"the magic alone", bytes.substr(0, 4), "ends inside a frame"},
      {"the magic and junk", bytes.substr(0, 4) + std::string(64, 'j'), "damaged near byte"},
      {"junk after the frames", bytes + "junk", "damaged near byte"},
  };
  for (const tcase& c : cases) {
    for (unsigned readers : {1u, 3u}) {
      ttuning_scope shared(small_frames(readers));
      const ufm_test::tloaded r = load_path(write_file("bad.ufm.zst", c.content));
      EXPECT_EQ(r.code, ERR_FORMAT) << c.what << ", " << readers << " readers: " << r.place;
      EXPECT_NE(r.place.find(c.place), std::string::npos) << c.what << ", " << readers << " readers: " << r.place;
    }
  }
}

}  // namespace
