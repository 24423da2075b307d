// IndexedList: a list with stable integer keys. Nodes live in one array; node 0 is a sentinel linked to the first
// and last elements and a free list chains unused nodes, so appending allocates nothing until the array grows and
// a key stays valid until its element is erased. Iteration follows append order.
#pragma once

#include <vector>

#include "Vell/Base.h"

typedef int ListId;

template <typename T>
class IndexedList {
 public:
  IndexedList() : nodes_(1) {}

  // Returns the new element's key.
  ListId Append(const T& value) {
    if (free_ == 0) Grow();
    ListId id = free_;
    Node& node = nodes_[id];
    free_ = node.next;
    node.value = value;
    node.used = true;
    node.prev = nodes_[0].prev;
    node.next = 0;
    nodes_[node.prev].next = id;
    nodes_[0].prev = id;
    count_++;
    return id;
  }

  void Erase(ListId id) {
    ASSERT(IsValid(id));
    Node& node = nodes_[id];
    nodes_[node.prev].next = node.next;
    nodes_[node.next].prev = node.prev;
    node.value = T();
    node.used = false;
    node.next = free_;
    free_ = id;
    count_--;
  }

  bool IsValid(ListId id) const { return id > 0 && id < (int)nodes_.size() && nodes_[id].used; }
  T& operator[](ListId id) {
    ASSERT(IsValid(id));
    return nodes_[id].value;
  }
  const T& operator[](ListId id) const {
    ASSERT(IsValid(id));
    return nodes_[id].value;
  }
  int GetSize() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }

  // Keys in append order; 0 ends the walk.
  ListId GetFirst() const { return nodes_[0].next; }
  ListId GetNext(ListId id) const { return nodes_[id].next; }
  ListId GetLast() const { return nodes_[0].prev; }
  ListId GetPrev(ListId id) const { return nodes_[id].prev; }

  void Clear() {
    nodes_.assign(1, Node());
    free_ = 0;
    count_ = 0;
  }

  // Range-for over the elements in append order. Erasing the current element while iterating is not allowed.
  class Iterator {
   public:
    Iterator(IndexedList* list, ListId id) : list_(list), id_(id) {}
    T& operator*() const { return list_->nodes_[id_].value; }
    Iterator& operator++() {
      id_ = list_->nodes_[id_].next;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return id_ != other.id_; }
    ListId id() const { return id_; }

   private:
    IndexedList* list_;
    ListId id_;
  };
  Iterator begin() { return Iterator(this, GetFirst()); }
  Iterator end() { return Iterator(this, 0); }

 private:
  struct Node {
    T value = T();
    ListId prev = 0, next = 0;
    bool used = false;
  };

  // To 10 elements when empty, otherwise twice the count, plus the sentinel; new nodes join the free list in order.
  void Grow() {
    int old_size = (int)nodes_.size();
    int capacity = count_ == 0 ? 10 : 2 * count_;
    if (capacity + 1 <= old_size) capacity = old_size;  // never shrink
    nodes_.resize(capacity + 1);
    for (int i = (int)nodes_.size() - 1; i >= old_size; --i) {
      nodes_[i].next = free_;
      free_ = i;
    }
  }

  std::vector<Node> nodes_;
  ListId free_ = 0;
  int count_ = 0;
};
