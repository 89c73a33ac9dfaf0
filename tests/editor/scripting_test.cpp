// Reading a scripting descriptor as real editors serve it: every key handed out is marked with
// the null type in the filter's own key array, and closing the read reports only a get that
// failed, never a key that was missing or skipped.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest-death-test.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "editor/editor.h"
#include "editor/editor_scripting.h"

namespace {

class Scripting : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = editor_new(nullptr);
    editor_activate(host_);
    procs_ = host_->record.descriptorParameters->readDescriptorProcs;
  }
  void TearDown() override { editor_free(host_); }

  // The descriptor of items as the host hands it to start.
  pi_handle script(const std::vector<editor_item_s>& items) {
    editor_descriptor_s d;
    for (const editor_item_s& item : items) editor_descriptor_put(&d, item);
    editor_set_script(host_, &d);
    return host_->descriptor_parameters.descriptor;
  }

  static editor_item_s integer(uint32_t key, int32_t v) {
    return {.key = key, .type = EDITOR_TYPE_INTEGER, .integer = v};
  }

  editor_s* host_ = nullptr;
  const read_descriptor_procs_s* procs_ = nullptr;
};

}  // namespace

TEST_F(Scripting, KeysHandedOutAreMarkedAndMissingOnesAreNoError) {
  pi_handle d = script(
      {integer(pi_code("vxSt"), 40), integer(pi_code("Zzzz"), 1), integer(pi_code("vxSd"), 9)});
  uint32_t keys[] = {pi_code("vxSd"), pi_code("vxRs"), pi_code("vxSt"), 0};
  pi_read_token token = procs_->openReadDescriptorProc(d, keys);
  ASSERT_NE(token, nullptr);
  uint32_t key = 0, type = 0;
  int32_t flags = 0;
  std::vector<int32_t> values;
  while (procs_->getKeyProc(token, &key, &type, &flags)) {
    EXPECT_EQ(type, EDITOR_TYPE_INTEGER);
    if (key == pi_code("Zzzz")) continue;  // skipped: the reader's business
    int32_t v = 0;
    ASSERT_EQ(procs_->getIntegerProc(token, &v), noErr);
    values.push_back(v);
  }
  EXPECT_EQ(procs_->closeReadDescriptorProc(token), noErr);
  EXPECT_EQ(values, (std::vector<int32_t>{40, 9}));
  EXPECT_EQ(keys[0], PI_TYPE_NULL);
  EXPECT_EQ(keys[1], pi_code("vxRs")) << "a key the descriptor lacks stays as it was";
  EXPECT_EQ(keys[2], PI_TYPE_NULL);
  EXPECT_EQ(keys[3], 0u) << "the end of the array is never written";
}

TEST_F(Scripting, OnlyAFailedGetFailsTheRead) {
  pi_handle d = script({integer(pi_code("vxSd"), 9), integer(pi_code("vxSt"), 3)});
  pi_read_token token = procs_->openReadDescriptorProc(d, nullptr);
  ASSERT_NE(token, nullptr);
  uint32_t key = 0, type = 0;
  int32_t flags = 0;
  ASSERT_TRUE(procs_->getKeyProc(token, &key, &type, &flags));
  double wrong = 0.0;
  uint32_t unit = 0;
  EXPECT_EQ(procs_->getUnitFloatProc(token, &unit, &wrong), EDITOR_ERR_WRONG_TYPE);
  ASSERT_TRUE(procs_->getKeyProc(token, &key, &type, &flags));
  int32_t v = 0;
  EXPECT_EQ(procs_->getIntegerProc(token, &v), noErr);
  EXPECT_EQ(procs_->closeReadDescriptorProc(token), EDITOR_ERR_WRONG_TYPE);
}

TEST_F(Scripting, TextAndFloatsGoInAndOutAsTheFilterGaveThem) {
  // The filter's handle is copied on the way in, and a new one is the filter's on the way out.
  const write_descriptor_procs_s* w = &host_->write_procs;
  pi_write_token out = w->openWriteDescriptorProc();
  ASSERT_NE(out, nullptr);
  const std::string history = "1;20,0,1,2,0,0.04,2,1;5:0=9";
  pi_handle text = host_->handle_procs.newProc(int32_t(history.size()));
  std::memcpy(host_->handle_procs.lockProc(text, 0), history.data(), history.size());
  host_->handle_procs.unlockProc(text);
  ASSERT_EQ(w->putTextProc(out, pi_code("vxHs"), text), noErr);
  host_->handle_procs.disposeProc(text);
  const double ratio = 2.25;
  ASSERT_EQ(w->putFloatProc(out, pi_code("vxRa"), &ratio), noErr);
  pi_handle written = nullptr;
  ASSERT_EQ(w->closeWriteDescriptorProc(out, &written), noErr);

  pi_read_token token = procs_->openReadDescriptorProc(written, nullptr);
  ASSERT_NE(token, nullptr);
  uint32_t key = 0, type = 0;
  int32_t flags = 0;
  ASSERT_TRUE(procs_->getKeyProc(token, &key, &type, &flags));
  EXPECT_EQ(type, EDITOR_TYPE_TEXT);
  pi_handle got = nullptr;
  ASSERT_EQ(procs_->getTextProc(token, &got), noErr);
  const int32_t size = host_->handle_procs.getSizeProc(got);
  EXPECT_EQ(
      std::string(static_cast<const char*>(host_->handle_procs.lockProc(got, 0)), size_t(size)),
      history);
  host_->handle_procs.unlockProc(got);
  host_->handle_procs.disposeProc(got);
  ASSERT_TRUE(procs_->getKeyProc(token, &key, &type, &flags));
  double v = 0.0;
  ASSERT_EQ(procs_->getFloatProc(token, &v), noErr);
  EXPECT_EQ(v, ratio);
  EXPECT_EQ(procs_->closeReadDescriptorProc(token), noErr);
  host_->handle_procs.disposeProc(written);
}

#ifndef _WIN32
// Real editors write into the array a filter hands them; one in read-only memory (a static
// const array) is a crash in the editor, and so here.
TEST_F(Scripting, AReadOnlyKeyArrayCrashesTheReadAsInRealEditors) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  pi_handle d = script({integer(pi_code("vxSd"), 9)});
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  void* memory = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* keys = static_cast<uint32_t*>(memory);
  keys[0] = pi_code("vxSd");
  keys[1] = 0;
  ASSERT_EQ(mprotect(memory, page, PROT_READ), 0);
  auto read_one = [&] {
    pi_read_token token = procs_->openReadDescriptorProc(d, keys);
    uint32_t key = 0, type = 0;
    int32_t flags = 0;
    procs_->getKeyProc(token, &key, &type, &flags);
  };
  EXPECT_DEATH(read_one(), "");
  munmap(memory, page);
}
#endif
