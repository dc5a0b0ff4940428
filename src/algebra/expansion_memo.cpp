// Direct expansion that reuses the blocks of unchanged input terms (see
// expansion_memo.h).
//
// Inputs:  the list, the definitions and map (as expand_direct), the key
//          under which the previous list was expanded
// Outputs: nout, sizesout[kMaxTerms], memout[kMaxMembers], totout
// Work:    two passes: the previous list's and the one being written.
//
// The reduction after the pass removes a term x exactly when some other
// term y has its set inside x's, strictly or equal and before x
// (direct_reduction.h). The blocks come in input order and keep their
// terms' order, so for two terms of unchanged blocks both the containment
// and "before" are what they were; a term's absorbing blocks among the
// unchanged ones stay, and only pairs with a term of a changed block are
// tested again.
#include "algebra/expansion_memo.h"

#include <algorithm>

#include "algebra/definition_columns.h"

namespace boolsplit {
namespace {

// reduce_ ends with status 0 when it needs fewer removals than its pass
// budget of 100 (as in the direct reduction).
constexpr int32_t kMostRemovals = 99;

// Terms hold a few members: plain loops beat a call to memmove.
inline int32_t* copy_members(const int32_t* from, const int32_t* end, int32_t* to) {
  while (from != end) *to++ = *from++;
  return to;
}
inline bool same_members(const int32_t* a, const int32_t* end, const int32_t* b) {
  for (; a != end; ++a, ++b) {
    if (*a != *b) return false;
  }
  return true;
}

bool substitutes_any(const int32_t* members, int32_t total, const DefinitionColumns& defs,
                     const int32_t* map) {
  for (int32_t i = 0; i < total; ++i) {
    if (column_for(members[i], map, defs) != 0) return true;
  }
  return false;
}

}  // namespace

bool ExpansionMemo::column_derives(const int32_t* defcnt, const int32_t* defsize,
                                   const int32_t* defmem, const int32_t* map, int32_t s) {
  int8_t& known = column_derived_[s - 1];
  if (known < 0) {
    const DefinitionColumns defs{defcnt, defsize, defmem};
    int32_t members = 0;
    for (int32_t u = 1; u <= defs.count(s) && members <= kMaxMembers; ++u)
      members += std::max(defs.size(s, u), 0);
    known = 0;
    for (int32_t m = 1; m <= std::min(members, kMaxMembers) && known == 0; ++m) {
      if (column_for(defs.member(s, m), map, defs) != 0) known = 1;
    }
  }
  return known != 0;
}

bool ExpansionMemo::expand(int64_t key, int32_t n, const int32_t* sizes, const int32_t* mem,
                           const int32_t* defcnt, const int32_t* defsize, const int32_t* defmem,
                           const int32_t* map, int32_t& nout, int32_t* sizesout,
                           int32_t* memout, int32_t& totout) {
  shared_ = 0;
  if (n <= 0) {
    nout = 0;
    totout = 0;
    return true;
  }
  bool usable = valid_ && key == key_;
  valid_ = false;  // until the new list is recorded whole
  if (arena_used_ > kArenaMembers - kMaxMembers) usable = false;
  if (!usable) {
    arena_used_ = 0;
    std::fill_n(column_derived_, kMaxDefs, int8_t{-1});
  }
  if (n > kMostTerms) return false;
  int64_t members = 0;
  for (int32_t t = 0; t < n; ++t) {
    if (sizes[t] < 1) return false;
    members += sizes[t];
  }
  if (members > kMaxMembers) return false;

  const Pass& old = passes_[current_];
  Pass& cur = passes_[1 - current_];
  // The input, and which of its terms equal the previous list's there.
  uint64_t same = 0;
  cur.in_count = n;
  for (int32_t t = 0, at = 0; t < n; at += sizes[t], ++t) {
    cur.in_sizes[t] = sizes[t];
    cur.in_start[t] = at;
    copy_members(mem + at, mem + at + sizes[t], cur.in_members + at);
    if (usable && t < old.in_count && old.in_sizes[t] == sizes[t] &&
        same_members(mem + at, mem + at + sizes[t], old.in_members + old.in_start[t]))
      same |= uint64_t{1} << t;
  }

  // The substituting pass block by block, with expand_direct's capacity
  // checks: the counts only grow, so a copied block passes them exactly
  // when its totals fit.
  const DefinitionColumns defs{defcnt, defsize, defmem};
  int32_t count = 0;
  int32_t total = 0;
  bool substituted = false;
  bool may_derive = false;  // some member of the pass may be substituted again
  int32_t changed[kMaxTerms];  // the terms of changed blocks
  int32_t nchanged = 0;
  int32_t* written = arena_ + arena_used_;  // the changed blocks' members
  for (int32_t i = 0; i < n; ++i) {
    cur.block_first[i] = count;
    if ((same >> i) & 1u) {
      const int32_t first = old.block_first[i];
      const int32_t terms = old.block_terms[i];
      const int32_t block_members = old.block_members[i];
      if (terms > kMaxTerms - count || block_members > kMaxMembers - total) return false;
      for (int32_t x = 0; x < terms; ++x) {
        const int32_t y = first + x;
        cur.sizes[count] = old.sizes[y];
        cur.start[count] = old.start[y];
        cur.sets[count] = old.sets[y];
        cur.repeats[count] = old.repeats[y];
        cur.block[count] = i;
        cur.absorbers[count] = old.absorbers[y] & same;
        ++count;
      }
      total += block_members;
      cur.block_terms[i] = terms;
      cur.block_members[i] = block_members;
      cur.block_substituted[i] = old.block_substituted[i];
      cur.block_may_derive[i] = old.block_may_derive[i];
      substituted = substituted || old.block_substituted[i];
      may_derive = may_derive || old.block_may_derive[i];
      continue;
    }
    const int32_t block_start = total;
    const int32_t g = sizes[i];
    const int32_t* term = mem + cur.in_start[i];
    int32_t j = 0;
    int32_t s = 0;
    while (j < g && (s = column_for(term[j], map, defs)) == 0) ++j;
    if (s == 0) {
      if (count >= kMaxTerms || g > kMaxMembers - total) return false;
      cur.start[count] = static_cast<int32_t>(written - arena_);
      written = copy_members(term, term + g, written);
      cur.sizes[count] = g;
      changed[nchanged++] = count++;
      total += g;
    } else {
      const int32_t terms = std::max(defs.count(s), 0);
      if (terms > kMaxTerms - count) return false;
      int32_t next_def_member = 1;
      for (int32_t u = 1; u <= defs.count(s); ++u) {
        const int32_t def_size = std::max(defs.size(s, u), 0);
        if (def_size > kMaxMembers || count >= kMaxTerms ||
            g - 1 + def_size > kMaxMembers - total)
          return false;
        cur.start[count] = static_cast<int32_t>(written - arena_);
        written = copy_members(term, term + j, written);
        written = copy_members(term + j + 1, term + g, written);
        for (int32_t m = 0; m < def_size; ++m) *written++ = defs.member(s, next_def_member + m);
        next_def_member += def_size;
        cur.sizes[count] = g - 1 + def_size;
        changed[nchanged++] = count++;
        total += g - 1 + def_size;
      }
    }
    cur.block_terms[i] = count - cur.block_first[i];
    cur.block_members[i] = total - block_start;
    cur.block_substituted[i] = s != 0;
    substituted = substituted || s != 0;
    // Members of a substituted term after the one replaced, and those of
    // the definition, were not looked at: they may be substituted too.
    bool derives = false;
    if (s != 0) {
      derives = column_derives(defcnt, defsize, defmem, map, s);
      for (int32_t m = j + 1; m < g && !derives; ++m) derives = column_for(term[m], map, defs) != 0;
    }
    cur.block_may_derive[i] = derives;
    may_derive = may_derive || derives;
    // The sets of the block's terms; the direct reduction decides only
    // lists of non-empty terms whose members it can hold (one word here).
    for (int32_t x = cur.block_first[i]; x < count; ++x) {
      if (cur.sizes[x] < 1) return false;
      Set set{};
      int32_t repeats = 0;
      const int32_t* m = arena_ + cur.start[x];
      for (const int32_t* end = m + cur.sizes[x]; m != end; ++m) {
        if (!Set::holds_value(*m)) return false;
        if (set.has(*m)) {
          ++repeats;
        } else {
          set.add(*m);
        }
      }
      cur.sets[x] = set;
      cur.repeats[x] = repeats;
      cur.block[x] = i;
      cur.absorbers[x] = 0;
    }
  }
  cur.count = count;
  arena_used_ = static_cast<int32_t>(written - arena_);

  // Absorption: terms of unchanged blocks against the changed terms, the
  // changed terms against every term.
  auto absorbs = [&cur](int32_t y, int32_t x) {
    return cur.sets[y].within(cur.sets[x]) && (y < x || !(cur.sets[y] == cur.sets[x]));
  };
  int32_t removals = 0;
  for (int32_t x = 0; x < count; ++x) {
    const bool kept_block = (same >> cur.block[x]) & 1u;
    if (kept_block) {
      for (int32_t c = 0; c < nchanged; ++c) {
        const int32_t y = changed[c];
        if (absorbs(y, x)) cur.absorbers[x] |= uint64_t{1} << cur.block[y];
      }
    } else {
      for (int32_t y = 0; y < count; ++y) {
        if (y != x && absorbs(y, x)) cur.absorbers[x] |= uint64_t{1} << cur.block[y];
      }
    }
    removals += cur.repeats[x] + (cur.absorbers[x] != 0);
  }
  current_ = 1 - current_;
  key_ = key;
  valid_ = true;
  for (uint64_t rest = same; rest != 0; rest &= rest - 1) ++shared_;

  if (removals > kMostRemovals) return false;

  // The reduced list: survivors in order, each without its repeats.
  nout = 0;
  totout = 0;
  for (int32_t x = 0; x < count; ++x) {
    if (cur.absorbers[x] != 0) continue;
    const int32_t* m = arena_ + cur.start[x];
    const int32_t* end = m + cur.sizes[x];
    if (cur.repeats[x] == 0) {
      copy_members(m, end, memout + totout);
      totout += cur.sizes[x];
      sizesout[nout++] = cur.sizes[x];
      continue;
    }
    Set seen{};
    const int32_t begin = totout;
    for (; m != end; ++m) {
      if (seen.has(*m)) continue;
      seen.add(*m);
      memout[totout++] = *m;
    }
    sizesout[nout++] = totout - begin;
  }

  // expand_direct's exits after its first pass; a second substituting
  // pass is left to it.
  if (!substituted) return true;
  if (nout >= 1 && totout >= 1 && memout[0] == 1) return true;
  if (nout == 0) return true;
  return !may_derive || !substitutes_any(memout, totout, defs, map);
}

}  // namespace boolsplit
