// Numbered resource slot tables: the mechanics shared by the texture, mesh and skinned-mesh
// tables (and the other tables that follow the same rules). The callers pick the numbers;
// a table grows when a load names a slot at or past its end, and get, release and draws
// ignore such slots. T needs `const char* GetPath() const` for Find; the table owns its
// objects. Main thread, or a loading thread inside the loader lock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

template <class T, class Count = uint16_t>
class SlotTable {
 public:
  SlotTable() = default;
  SlotTable(const SlotTable&) = delete;
  SlotTable& operator=(const SlotTable&) = delete;
  ~SlotTable() { ReleaseAll(); }

  Count GetCount() const { return count_; }

  // A new zero-filled table of n entries; objects in slots n and above are deleted.
  void Resize(uint32_t n) {
    if (n > kMaxCount) n = kMaxCount;
    T** grown = n ? new T*[n]() : nullptr;
    for (uint32_t i = 0; i < count_; ++i) {
      if (i < n) grown[i] = slots_[i];
      else delete slots_[i];
    }
    delete[] slots_;
    slots_ = grown;
    count_ = Count(n);
  }

  // Deletes what slot n holds, stores a new object there and lets it load itself with
  // `load(T&)`. The object stays in the slot even when its load fails. False for a slot
  // number the count cannot hold.
  template <class LoadFn>
  bool Load(uint32_t n, LoadFn load) {
    if (n >= kMaxCount) return false;
    if (n >= count_) Resize(n + 1);
    delete slots_[n];
    slots_[n] = new T();
    return load(*slots_[n]);
  }

  T* Get(uint32_t n) const { return n < count_ ? slots_[n] : nullptr; }

  // The lowest slot whose object was loaded from exactly this path (byte for byte), or -1.
  int16_t Find(const char* path) const {
    if (!path) return -1;
    for (uint32_t i = 0; i < count_ && i <= 0x7FFF; ++i) {
      const char* p = slots_[i] ? slots_[i]->GetPath() : nullptr;
      if (p && std::strcmp(p, path) == 0) return int16_t(i);
    }
    return -1;
  }

  void Release(uint32_t n) {
    if (n >= count_ || !slots_[n]) return;
    delete slots_[n];
    slots_[n] = nullptr;
  }

  void ReleaseAll() {
    for (uint32_t i = 0; i < count_; ++i) delete slots_[i];
    delete[] slots_;
    slots_ = nullptr;
    count_ = 0;
  }

  // One line per filled slot with the path it was loaded from, for debugging.
  void Dump(FILE* out, const char* name) const {
    for (uint32_t i = 0; i < count_; ++i)
      if (slots_[i]) fprintf(out, "%s %u: %s\n", name, i, slots_[i]->GetPath() ? slots_[i]->GetPath() : "");
  }

  static constexpr uint32_t kMaxCount = uint32_t(Count(~Count(0))) + 1 > 0xFFFF ? 0xFFFF : uint32_t(Count(~Count(0)));

 private:
  T** slots_ = nullptr;
  Count count_ = 0;
};
