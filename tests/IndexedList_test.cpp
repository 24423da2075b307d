// Stable keys, append order, reuse of freed nodes and growth.
#include "Vell/IndexedList.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

namespace {

// Range-for walks the list from first to last, so the vector shows the list's order.
std::vector<int> Contents(IndexedList<int>& list) {
  std::vector<int> out;
  for (int value : list) out.push_back(value);
  return out;
}

TEST(IndexedList, KeysStayValidAcrossEraseAndGrowth) {
  IndexedList<int> list;
  std::vector<ListId> ids;
  for (int i = 0; i < 25; ++i) ids.push_back(list.Append(i));  // grows past 10 and 20
  for (int i = 0; i < 25; i += 2) list.Erase(ids[i]);
  for (int i = 1; i < 25; i += 2) EXPECT_EQ(list[ids[i]], i);
  // Erasing every even index from 0 through 24 removes 13 of the 25 values, leaving 12.
  EXPECT_EQ(list.GetSize(), 12);
  EXPECT_FALSE(list.IsValid(ids[0]));
  // Key 0 is not valid, and the backward walk below stops when GetPrev returns it.
  EXPECT_FALSE(list.IsValid(0));
}

TEST(IndexedList, IterationFollowsAppendOrderAndFreedNodesAreReused) {
  IndexedList<int> list;
  ListId a = list.Append(1);
  list.Append(2);
  ListId c = list.Append(3);
  list.Erase(a);
  ListId d = list.Append(4);
  EXPECT_EQ(d, a);  // the freed node comes back first
  // The reused key joins at the end, after 2 and 3, not where 1 stood.
  EXPECT_EQ(Contents(list), (std::vector<int>{2, 3, 4}));
  list.Erase(c);
  EXPECT_EQ(Contents(list), (std::vector<int>{2, 4}));
  std::vector<int> backwards;
  for (ListId id = list.GetLast(); id; id = list.GetPrev(id)) backwards.push_back(list[id]);
  EXPECT_EQ(backwards, (std::vector<int>{4, 2}));
}

TEST(IndexedListDeathTest, ErasingAFreedKeyIsFatal) {
  IndexedList<int> list;
  ListId a = list.Append(1);
  list.Erase(a);
  // dup2 sends stdout to stderr, where EXPECT_EXIT looks for the failed IsValid(id) check.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        list.Erase(a);
      },
      ::testing::ExitedWithCode(255), "IsValid\\(id\\)");
}

}  // namespace
