// The direct expansion of a run of lists that agree in many terms, as the
// candidates of a walk and their transpositions do. The first substituting
// pass replaces each input term by a block of terms of its own (the term
// itself, or the term with its derived member replaced by each definition
// term), so the block of an input term equal to the previous list's term at
// the same place is the previous list's block. The memo keeps the blocks
// with their member sets and, for every term of the pass, the blocks that
// hold a term absorbing it; the next list then builds only its changed
// blocks and runs only the containment tests that involve them.
//
// The memo answers only what expand_direct answers after one substituting
// pass; any other outcome (a capacity limit, a member outside 0..63, the
// reduction's removal budget, a second substituting pass) is left to
// expand_direct, so the lists it returns are expand_'s.
#pragma once

#include <cstdint>

#include "algebra/member_set.h"
#include "core/capacity.h"

namespace boolsplit {

class ExpansionMemo {
 public:
  // Input terms of a list the memo handles (one bit per block).
  static constexpr int32_t kMostTerms = 64;

  // Forgets the previous list: the next one shares nothing. Required
  // whenever the definitions or the map change; `key` of expand() is a
  // second guard (a list expanded under another key shares nothing).
  void clear() { valid_ = false; }

  // expand_direct's contract for the list (n, sizes, mem) with the
  // definitions (defcnt, defsize, defmem) and the map: true when the
  // outputs hold expand_'s result with status 0; false when the memo
  // cannot decide (the caller then runs expand_direct, which decides as
  // without the memo). The input is never changed.
  bool expand(int64_t key, int32_t n, const int32_t* sizes, const int32_t* mem,
              const int32_t* defcnt, const int32_t* defsize, const int32_t* defmem,
              const int32_t* map, int32_t& nout, int32_t* sizesout, int32_t* memout,
              int32_t& totout);

  // Input terms the last call took from the list before it.
  int32_t shared_terms() const { return shared_; }

 private:
  using Set = MemberBits<1>;

  // One list: its input terms and its substituting pass by blocks.
  struct Pass {
    int32_t in_count = 0;
    int32_t in_sizes[kMostTerms];
    int32_t in_start[kMostTerms];
    int32_t in_members[kMaxMembers];
    int32_t block_first[kMostTerms];  // first term of block i in the pass
    int32_t block_terms[kMostTerms];
    int32_t block_members[kMostTerms];
    bool block_substituted[kMostTerms];
    bool block_may_derive[kMostTerms];  // a term of block i may hold a derived member
    int32_t count = 0;
    int32_t sizes[kMaxTerms];
    int32_t start[kMaxTerms];  // where its members are in the arena
    // Per term: member set, repeated members, block, and the blocks that
    // hold a term absorbing it.
    Set sets[kMaxTerms];
    int32_t repeats[kMaxTerms];
    int32_t block[kMaxTerms];
    uint64_t absorbers[kMaxTerms];
  };

  // Column s (1..10) holds a member that is substituted itself (found
  // once per key, in column_derived_: -1 not known yet).
  bool column_derives(const int32_t* defcnt, const int32_t* defsize, const int32_t* defmem,
                      const int32_t* map, int32_t s);

  // The members of the blocks, appended list by list: a kept block's
  // members stay where they are; the arena starts again (and nothing is
  // kept) when a whole list might not fit any more.
  static constexpr int32_t kArenaMembers = 4 * kMaxMembers;

  bool valid_ = false;
  int64_t key_ = 0;
  int32_t arena_used_ = 0;
  int8_t column_derived_[kMaxDefs];
  int32_t arena_[kArenaMembers];
  int32_t shared_ = 0;
  int32_t current_ = 0;  // the pass of the last list; the other is written next
  Pass passes_[2];
};

}  // namespace boolsplit
