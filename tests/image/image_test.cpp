// The picture container: creation limits, reference counting, lock/unlock and listeners.
#include "image/image.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One heard event: which listener, the code, and what it saw at that moment.
struct heard_s {
  int listener;
  uint32_t event;
  void* data;
  int modified;     // the byte behind 'unlk' data, -1 for other events
  uint32_t flags;   // the image's flags when the listener ran
  int32_t version;  // the image's version when the listener ran
};

// One recorder serves all taps of a test. The image pointer has to be set before an event can
// arrive, because record reads flags and version through it.
struct recorder_s {
  image_s* image = nullptr;
  std::vector<heard_s> heard;
};

// Passed as the user pointer, while its address doubles as the listener key. A tap must therefore
// stay at one address for as long as the image can send events.
struct tap_s {
  recorder_s* recorder;
  int id;
};

// Flags and version are copied during the call, because the order of notification and state change
// can't be seen afterwards. The data pointer is dereferenced for 'unlk' alone, where it leads to
// the modified byte.
void record(void* user, uint32_t event, void* data) {
  tap_s* tap = static_cast<tap_s*>(user);
  image_s* image = tap->recorder->image;
  int modified = event == IMAGE_EVENT_UNLK ? *static_cast<unsigned char*>(data) : -1;
  // On 'free' the image is still whole; its fields may be read.
  tap->recorder->heard.push_back({tap->id, event, data, modified, image->flags, image->version});
}

// Three taps with ids 0, 1 and 2 are registered in that order, so one event adds three entries and
// entry i is expected from listener i.
class ImageEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder_.image = image_new(3, 2);
    ASSERT_NE(recorder_.image, nullptr);
    for (int i = 0; i < 3; ++i) {
      taps_[i] = {&recorder_, i};
      ASSERT_TRUE(image_listen(recorder_.image, &taps_[i], record, &taps_[i]));
    }
  }
  // This release can still send 'free' to the taps, which works because the members outlive
  // TearDown. A test that gives up the last reference itself must null the pointer first.
  void TearDown() override {
    if (recorder_.image) {
      image_release(recorder_.image);
    }
  }
  image_s* image() { return recorder_.image; }
  std::vector<heard_s>& heard() { return recorder_.heard; }

  recorder_s recorder_;
  tap_s taps_[3];
};

TEST(ImageNew, FreshPictureIsZeroFilledWithOneReference) {
  image_s* image = image_new(7, 5);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->tag, IMAGE_TAG);
  EXPECT_EQ(image->refs, 1);
  EXPECT_EQ(image->version, 0);
  EXPECT_EQ(image_flags(image), 0u);
  EXPECT_EQ(image_width(image), 7u);
  EXPECT_EQ(image_height(image), 5u);
  EXPECT_EQ(image->listener_count, 0u);
  // 7 x 5 gives 35 words.
  for (int i = 0; i < 35; ++i) {
    EXPECT_EQ(image->pixels[i], 0u) << "word " << i;
  }
  image_release(image);
}

TEST(ImageNew, EmptySizesGiveAPictureThatLocksAndClones) {
  // Zero in both sizes, in the width and in the height. Each size must be kept as given, so 0 x 9
  // may not turn into 0 x 0, and lock must return a pointer even though there are no pixels.
  const uint32_t sizes[][2] = {{0, 0}, {0, 9}, {9, 0}};
  for (const auto& size : sizes) {
    image_s* image = image_new(size[0], size[1]);
    ASSERT_NE(image, nullptr) << size[0] << " x " << size[1];
    EXPECT_EQ(image_width(image), size[0]);
    EXPECT_EQ(image_height(image), size[1]);
    EXPECT_NE(image_lock(image), nullptr) << size[0] << " x " << size[1];
    image_unlock(image, false);
    image_s* copy = image_clone(image);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(image_width(copy), size[0]);
    EXPECT_EQ(image_height(copy), size[1]);
    image_release(copy);
    image_release(image);
  }
}

// A 32-bit product would wrap to a small block; such sizes must be refused, not allocated
// short. None of these allocates anything.
TEST(ImageNew, SizesBeyondThirtyTwoBitsAreRefused) {
  // Modulo 2^32 these products are 0, 65536, 65536, 0xFFFFFFFE and 1, so a check made after a
  // 32-bit multiplication could not tell them from sizes that fit.
  const uint32_t sizes[][2] = {
      {65536, 65536}, {65536, 65537}, {65537, 65536}, {0xFFFFFFFFu, 2}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
  uint32_t word = 0x12345678;
  for (const auto& size : sizes) {
    EXPECT_EQ(image_new(size[0], size[1]), nullptr) << size[0] << " x " << size[1];
    // The source is never read for a refused size.
    EXPECT_EQ(image_new_copy(size[0], size[1], &word), nullptr) << size[0] << " x " << size[1];
  }
}

TEST(ImageNew, CopyTakesTheWordsAndCloneIsIndependent) {
  const uint32_t words[6] = {0xFF000001, 0x80FF0000, 0x0000FF00, 0x12345678, 0, 0xFFFFFFFF};
  image_s* source = image_new_copy(3, 2, words);
  ASSERT_NE(source, nullptr);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(source->pixels[i], words[i]) << "word " << i;
  }
  // The source gets version 1, a listener and a second reference, so that the clone's 0, 0 and 1
  // below can't be values carried over from it.
  image_lock(source);
  image_unlock(source, true);
  int key = 0;
  ASSERT_TRUE(image_listen(
      source, &key, [](void*, uint32_t, void*) {}, nullptr));
  image_retain(source);

  image_s* copy = image_clone(source);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->pixels, source->pixels);
  EXPECT_EQ(copy->refs, 1);
  EXPECT_EQ(copy->version, 0);
  EXPECT_EQ(copy->listener_count, 0u);
  EXPECT_EQ(image_listener(copy, &key), nullptr);
  // Writing after the clone was made shows that the two pixel blocks are separate: the copy must
  // still hold 0xFF000001.
  source->pixels[0] = 0xDEADBEEF;
  EXPECT_EQ(copy->pixels[0], words[0]);
  for (int i = 1; i < 6; ++i) {
    EXPECT_EQ(copy->pixels[i], words[i]) << "word " << i;
  }
  image_release(copy);
  // Two releases, one for the reference from creation and one for image_retain.
  image_release(source);
  image_release(source);
}

TEST(ImageRefs, NullIsAcceptedByRetainAndRelease) {
  EXPECT_EQ(image_retain(nullptr), nullptr);
  image_release(nullptr);
}

// Going from 2 references to 1 may not send 'free'. The remaining reference belongs to TearDown.
TEST_F(ImageEvents, RetainReturnsItsArgumentAndReleaseAtTwoIsSilent) {
  EXPECT_EQ(image_retain(image()), image());
  EXPECT_EQ(image()->refs, 2);
  image_release(image());
  EXPECT_EQ(image()->refs, 1);
  EXPECT_TRUE(heard().empty()) << heard().size() << " events heard";
}

TEST_F(ImageEvents, LastReleaseTellsEveryListenerFreeInOrder) {
  image_s* img = image();
  image_release(img);
  // Cleared after the release and not before, because record reads the image through this pointer
  // while 'free' is delivered. Left set, it would make TearDown release the image again. From here
  // on img is compared as an address and not dereferenced.
  recorder_.image = nullptr;
  ASSERT_EQ(heard().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(heard()[i].listener, i);
    EXPECT_EQ(heard()[i].event, IMAGE_EVENT_FREE);
    EXPECT_EQ(heard()[i].data, img);
  }
}

TEST_F(ImageEvents, LockIsHeardBeforeTheBitIsSetAndReturnsThePixels) {
  uint32_t* pixels = image_lock(image());
  EXPECT_EQ(pixels, image()->pixels);
  EXPECT_EQ(image_flags(image()), IMAGE_FLAG_LOCKED);
  ASSERT_EQ(heard().size(), 3u);
  // The flags recorded by the taps are 0 while the returned picture has the bit set, which places
  // the notification before the change.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(heard()[i].listener, i);
    EXPECT_EQ(heard()[i].event, IMAGE_EVENT_LOCK);
    EXPECT_EQ(heard()[i].data, image());
    EXPECT_EQ(heard()[i].flags, 0u) << "listener " << i << " saw the locked bit already set";
  }
}

TEST_F(ImageEvents, UnlockIsHeardAfterTheBitAndVersionChange) {
  struct case_s {
    bool modified;
    int byte;
    int32_t version;
  };
  // All cases run on one picture, so versions add up: a modified unlock goes from 0 to 1, an
  // unmodified one stays at 1, and the next modified one reaches 2.
  const case_s cases[] = {{true, 1, 1}, {false, 0, 1}, {true, 1, 2}};
  for (const case_s& c : cases) {
    heard().clear();
    image_lock(image());
    image_unlock(image(), c.modified);
    EXPECT_EQ(image()->version, c.version);
    EXPECT_EQ(image_flags(image()), 0u);
    ASSERT_EQ(heard().size(), 6u);
    for (int i = 0; i < 3; ++i) {
      // Entries 0 to 2 come from the lock of this round, 3 to 5 from the unlock.
      const heard_s& h = heard()[3 + i];
      EXPECT_EQ(h.listener, i);
      EXPECT_EQ(h.event, IMAGE_EVENT_UNLK);
      EXPECT_EQ(h.modified, c.byte) << "modified " << c.modified;
      EXPECT_EQ(h.flags, 0u) << "locked bit still set when 'unlk' was heard";
      EXPECT_EQ(h.version, c.version) << "version not yet updated when 'unlk' was heard";
    }
  }
}

// The lock is a flag and not a counter. Every call is still announced, even the unlock that finds
// the bit already clear: two locks and two unlocks with three listeners make 12 events.
TEST_F(ImageEvents, LockInsideALockIsNotCountedAndTheFirstUnlockClearsTheBit) {
  image_lock(image());
  image_lock(image());
  ASSERT_EQ(heard().size(), 6u);
  EXPECT_EQ(heard()[3].event, IMAGE_EVENT_LOCK);
  EXPECT_EQ(heard()[3].flags, IMAGE_FLAG_LOCKED);
  image_unlock(image(), false);
  EXPECT_EQ(image_flags(image()), 0u) << "inner unlock left the picture locked";
  image_unlock(image(), false);
  EXPECT_EQ(image_flags(image()), 0u);
  EXPECT_EQ(heard().size(), 12u);
}

TEST(ImageListeners, LookupGivesTheFirstEntryOfAKey) {
  image_s* image = image_new(1, 1);
  ASSERT_NE(image, nullptr);
  // Keys are told apart by address. All three integers hold 0, yet key_b has its own entry and
  // missing has none.
  int key_a = 0, key_b = 0, missing = 0;
  int user_1 = 1, user_2 = 2, user_3 = 3;
  auto ignore = [](void*, uint32_t, void*) {};
  EXPECT_EQ(image_listener(image, &key_a), nullptr);
  ASSERT_TRUE(image_listen(image, &key_a, ignore, &user_1));
  ASSERT_TRUE(image_listen(image, &key_b, ignore, &user_2));
  ASSERT_TRUE(image_listen(image, &key_a, ignore, &user_3));  // duplicates are kept
  EXPECT_EQ(image->listener_count, 3u);
  // The lookup returns the user pointer of the earliest match, so the later entry with user_3
  // stays in the list but can't be reached through its key.
  EXPECT_EQ(image_listener(image, &key_a), &user_1);
  EXPECT_EQ(image_listener(image, &key_b), &user_2);
  EXPECT_EQ(image_listener(image, &missing), nullptr);
  image_release(image);
}

TEST(ImageListeners, ManyListenersAreAllHeardInRegistrationOrder) {
  recorder_s recorder;
  recorder.image = image_new(2, 2);
  ASSERT_NE(recorder.image, nullptr);
  // Sized once before registration, since the image holds the address of each tap and a growing
  // vector would move them.
  std::vector<tap_s> taps(100);
  for (int i = 0; i < 100; ++i) {
    taps[i] = {&recorder, i};
    ASSERT_TRUE(image_listen(recorder.image, &taps[i], record, &taps[i]));
  }
  image_lock(recorder.image);
  ASSERT_EQ(recorder.heard.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(recorder.heard[i].listener, i);
  }
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(image_listener(recorder.image, &taps[i]), &taps[i]) << "listener " << i;
  }
  // Unlock and release still notify all 100 taps, so recorder and taps must be alive until both
  // calls are done.
  image_unlock(recorder.image, false);
  image_release(recorder.image);
}

}  // namespace
