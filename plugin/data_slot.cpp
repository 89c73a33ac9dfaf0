// The table behind the data slot's tokens. Tokens are never reused: the host keeps a slot for
// as long as it likes and never says when it drops one, and a stale token must not come to
// name another filter's block. Entries are one pointer each, one per block ever made.
#include "plugin/data_slot.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

std::mutex g_table_lock;
std::vector<pi_handle> g_table;  // token t names g_table[t - 1]

}  // namespace

pi_handle data_slot_block(const void* slot) {
  if (!slot) return nullptr;
  int32_t token = 0;
  std::memcpy(&token, slot, sizeof token);
  std::lock_guard<std::mutex> hold(g_table_lock);
  if (token <= 0 || size_t(token) > g_table.size()) return nullptr;
  return g_table[size_t(token) - 1];
}

void data_slot_store(void* slot, pi_handle block) {
  int32_t token = 0;
  {
    std::lock_guard<std::mutex> hold(g_table_lock);
    g_table.push_back(block);
    token = int32_t(g_table.size());
  }
  std::memcpy(slot, &token, sizeof token);
}
