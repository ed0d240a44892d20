// Sound calls from threads other than the table's owner: queued in order, run by the owner's
// next UpdateSounds, never blocking and never growing past the queue.
#include <thread>

#include "sound_test_util.h"

using sound_test::SoundTest;

namespace {

// Every test loads this slot with two voices in SetUp.
constexpr uint16_t kSlot = 20;

class SoundQueueTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    Write("tone.wav", sound_test::StereoWav(sound_test::Distinct(20000)));
    ASSERT_TRUE(LoadSound("tone.wav", 0, kSlot, 2));
  }
  // Joining before returning means that when the caller resumes, every call made on the thread has
  // already been queued and none has run yet.
  template <class F> static void OnOtherThread(F f) {
    std::thread t(f);
    t.join();
  }
};

TEST_F(SoundQueueTest, OtherThreadsWaitForTheOwnersPass) {
  bool played = false;
  uint8_t free = 0;
  OnOtherThread([&] {
    EXPECT_FALSE(IsSoundThread());
    // Called off the owner, a play only queues and reports true; nothing is played until Pass runs
    // the queue.
    played = PlaySoundVoice(kSlot, 0, 0, true);
    free = PlaySoundOnFreeVoice(kSlot, 0, true);
    EXPECT_FALSE(IsSoundVoicePlaying(kSlot, 0)) << "off the owner nothing reads the table";
  });
  EXPECT_TRUE(played) << "queued";
  // The queued free-voice play still runs on the pass, since voice 1 plays after it, but off the
  // owner no voice number can be returned.
  EXPECT_EQ(free, kNoFreeVoice) << "nobody off the owner may address the voice";
  EXPECT_FALSE(IsSoundVoicePlaying(kSlot, 0));
  Pass(1);
  EXPECT_TRUE(IsSoundVoicePlaying(kSlot, 0));
  EXPECT_TRUE(IsSoundVoicePlaying(kSlot, 1));

  // In order: a stop queued after a play wins.
  OnOtherThread([] {
    StopSound(kSlot);
    PlaySoundVoice(kSlot, 0, 0, true);
    StopSoundVoice(kSlot, 0, true);
  });
  EXPECT_TRUE(IsSoundVoicePlaying(kSlot, 0));
  Pass(1);
  EXPECT_FALSE(IsSoundVoicePlaying(kSlot, 0));
  EXPECT_FALSE(IsSoundVoicePlaying(kSlot, 1));
}

TEST_F(SoundQueueTest, TasksRunOnTheOwnerWithTheirArguments) {
  // Static, so that the task, which captures nothing, can reach them.
  static std::thread::id ranOn;
  static int value = 0;
  auto task = [](const void* args) {
    ranOn = std::this_thread::get_id();
    value = *static_cast<const int*>(args);
  };
  int seven = 7;
  EXPECT_TRUE(PostSoundTask(task, &seven, sizeof seven));
  EXPECT_EQ(value, 7) << "on the owner a task runs at once";
  OnOtherThread([&] {
    int eight = 8;
    // eight goes out of scope before the pass, yet the task later sees 8, so the argument bytes
    // are copied into the queue when the task is posted.
    EXPECT_TRUE(PostSoundTask(task, &eight, sizeof eight));
  });
  EXPECT_EQ(value, 7);
  Pass(1);
  EXPECT_EQ(value, 8);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  // One byte over kSoundTaskArgBytes is refused outright.
  char big[kSoundTaskArgBytes + 1] = {};
  EXPECT_FALSE(PostSoundTask(task, big, sizeof big));
}

TEST_F(SoundQueueTest, FullQueueDropsWithoutWaiting) {
  int taken = 0;
  OnOtherThread([&] {
    // 2000 calls fill the queue; the calls that count as taken plus the ones refused show that it
    // neither blocks nor grows.
    for (int i = 0; i < 2000; ++i) taken += SetSoundVoiceVolume(kSlot, 0, -100) ? 1 : 0;
  });
  EXPECT_GT(taken, 0);
  EXPECT_LT(taken, 2000);
  Pass(1);
  bool again = false;
  OnOtherThread([&] { again = SetSoundVoiceVolume(kSlot, 0, -100); });
  EXPECT_TRUE(again) << "the pass emptied the queue";
}

TEST_F(SoundQueueTest, ShutdownDropsWhatWaits) {
  OnOtherThread([] { PlaySoundVoice(kSlot, 0, 0, true); });
  // The play queued before shutdown must not survive into the new sound system, even though the
  // slot is loaded again before the pass.
  ShutdownSound();
  ASSERT_TRUE(InitSound(nullptr, false, 136));
  ASSERT_TRUE(LoadSound("tone.wav", 0, kSlot, 2));
  Pass(1);
  EXPECT_FALSE(IsSoundVoicePlaying(kSlot, 0));
}

}  // namespace
