// When work is shared between threads: below each size one thread does it
// alone, since starting the others would cost more than they save; and the
// most threads each kind of work takes (beyond them the threads met in
// memory and gained nothing).  What each was chosen from is said beside it;
// docs/large_models.md has the figures of the large models.
#pragma once

#include <cstddef>
#include <cstdint>

// Model files of at least this many bytes are shared between readers
// (model/load.cpp); the dense 214 MB model loads 2.8 x cat with them (docs
// figures).  Shared / one reader: 0.7-0.9x at 10 MiB, 0.6-0.7x at 16,
// 0.6-0.9x at 30 (bench/split_sizes_bench, 2026-12): lowered from 32 MiB.
inline constexpr std::uint64_t kSharedReadFrom = std::uint64_t{16} << 20;
// The least a shared reader is given, and the most readers: one per 16 MiB,
// eight at most.  At 30 MiB 4 readers 0.65-1.3x of 2, mixed; at 93 MiB 8
// readers 0.75x of 6, 12 0.75-1.0x of 8: both kept (split_sizes_bench, 2026-12).
inline constexpr std::uint64_t kReadPartBytes = std::uint64_t{16} << 20;
inline constexpr unsigned kMostReaders = 16;

// RO and DELTA lists of at least this many entries are formatted by several
// threads in blocks of kListBlock entries (model/long_list.h); written to
// /dev/null the dense model's write is 1.2 x cat with them (docs figures).
// Shared / one writer: 0.8-1.0x at 238k entries (bound tried at 1 << 16),
// 0.75-0.85x at 289k, 0.6-0.8x at 935k; 8 writers 0.9-1.0x of 6, 12 0.8-0.9x:
// kept; kListBlock not measured (split_sizes_bench, 2026-12).
inline constexpr std::size_t kListSharedFrom = std::size_t{1} << 18;
inline constexpr std::size_t kListBlock = std::size_t{1} << 14;
inline constexpr unsigned kMostListWriters = 6;

// Files of this many bytes and more go on by direct I/O from a writer thread
// (common/file_output.h): direct writes run at the disk's pace, about 1 GB/s
// on the machine measured, slower than the page cache for smaller files.
inline constexpr std::uint64_t kDirectFrom = std::uint64_t{256} << 20;

// Models with at least this many RO entries have their registers' virtual-
// loop searches, and the indexes they share, run on several threads
// (loops/virtual_scan.cpp); b15's scans 5.0 -> 3.1 s with them (docs).
// Shared / one thread: 1.2-1.4x at 1.1k entries (+0.7 ms), 0.4x at 2k,
// 0.17x at 3.7k (split_sizes_bench, 2026-12): lowered from 4096.
inline constexpr std::size_t kScanSharedFrom = 1024;
inline constexpr unsigned kMostScanThreads = 8;

// The loop cutting (loops/path_store.cpp, loops/rewire.cpp), by entries of
// the work at hand; b14's cutting 5.1-5.5 -> 3.9-4.4 s with the listing of
// RO shared (its commit).  Eight threads / one (split_sizes_bench, 2026-12):
// listing 0.7-1.1x at 32k, 0.55-0.75x at 58k, so lowered from 1 << 16; a
// pass rule 0.95-1.9x at 14.5k, 0.6-0.95x at 18k, 0.6-1.1x at 32k, kept.  The
// copy and step bounds not measured (no generated model cuts enough).
inline constexpr std::size_t kListingSharedFrom = std::size_t{1} << 15;  // RO's entries listed by port
inline constexpr std::size_t kPassSharedFrom = std::size_t{1} << 14;     // entries a pass rule may change
inline constexpr std::size_t kCopySharedFrom = std::size_t{1} << 12;     // paths copied at a busy port
inline constexpr std::size_t kStepSharedFrom = std::size_t{1} << 16;     // paths lengthened by a cut
inline constexpr unsigned kMostCutThreads = 8;

// Circuit databases of at least this many gates are imported by several
// threads (import/loader.cpp); a million gates 565 ms on one thread, 211-221 ms
// on fifteen (docs figures).  Fifteen threads / one: 0.6-1.3x at 16k gates,
// 0.6-0.95x at 32k, 0.4-0.85x at 58k (split_sizes_bench, 2026-12): lowered
// from 1 << 16.
inline constexpr std::int64_t kImportSharedFrom = std::int64_t{1} << 15;
// The most threads that read the connections ahead (import/gate_lists.cpp).
// A million gates on 15 threads (12 ahead) 0.75-0.95x of 12 threads (9
// ahead); more than 12 not measured on 15 cores (split_sizes_bench, 2026-12).
inline constexpr unsigned kMostAheadThreads = 12;

// The path search asks for helpers only once it has run this long on the
// calling thread alone, when the threads are left to it: a helper's start
// and first touch of its memory cost more than a small unit's whole search.
inline constexpr std::int64_t kPathHelpersAfterMs = 5;
