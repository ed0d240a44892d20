#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/task.h"

namespace {

// Every callback writes "<event><userValue>" into the log, e.g. "u1 d1 x1".
std::vector<std::string> g_log;

int LogUpdate(TaskNode* n) {
  g_log.push_back("u" + std::to_string(n->userValue));
  return 0;
}
int LogDestroy(TaskNode* n) {
  g_log.push_back("x" + std::to_string(n->userValue));
  return 0;
}
void LogDraw(TaskNode* n) { g_log.push_back("d" + std::to_string(n->userValue)); }

TaskNode* Add(uint8_t priority, uint32_t id) {
  TaskNode* n = AddTask(priority, LogUpdate, LogDestroy, LogDraw);
  n->userValue = id;
  return n;
}

class TaskListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    InitTaskList();
  }
  void TearDown() override { ClearTasks(); }
  std::vector<std::string> Pass() {
    g_log.clear();
    RunTasks();
    DrawTasks();
    return g_log;
  }
  using Log = std::vector<std::string>;
};

TEST_F(TaskListTest, RunsByPriorityFirstAddedFirstAmongEquals) {
  Add(2, 3);
  Add(1, 1);
  Add(1, 2);
  Add(0, 0);
  Add(9, 4);
  EXPECT_EQ(Pass(), (Log{"u0", "u1", "u2", "u3", "u4", "d0", "d1", "d2", "d3", "d4"}));
  // The list stays linked both ways between the sentinels.
  int count = 0;
  for (TaskNode* n = g_TaskTail->prev; n != g_TaskHead; n = n->prev) ++count;
  EXPECT_EQ(count, 5);
}

TEST_F(TaskListTest, StatesChooseUpdateDrawAndRemoval) {
  struct Case {
    uint8_t state;
    Log first, second;
  } cases[] = {
      {kTaskRun, {"u1", "d1"}, {"u1", "d1"}},
      {kTaskIdle, {}, {}},
      {kTaskDrawOnly, {"d1"}, {"d1"}},
      {kTaskUpdateOnly, {"u1"}, {"u1"}},
      {kTaskRemove, {"x1"}, {}},
  };
  for (const Case& c : cases) {
    ClearTasks();
    InitTaskList();
    Add(1, 1)->state = c.state;
    EXPECT_EQ(Pass(), c.first) << int(c.state);
    EXPECT_EQ(Pass(), c.second) << int(c.state);
  }
}

// A scene that ends itself and starts the next one at the same priority, as scene changes do.
int EndAndStartNext(TaskNode* n) {
  g_log.push_back("u" + std::to_string(n->userValue));
  n->state = kTaskRemove;
  Add(1, n->userValue + 1)->update = LogUpdate;
  return 0;
}

TEST_F(TaskListTest, SelfRemovalAndATaskAddedDuringThePass) {
  TaskNode* scene = Add(1, 1);
  scene->update = EndAndStartNext;
  Add(2, 9);
  // The new scene sits right after the old one: not updated in this pass, but drawn in
  // this frame; the old one is not drawn any more.
  EXPECT_EQ(Pass(), (Log{"u1", "u9", "d2", "d9"}));
  // The old scene is destroyed at the start of the next pass, exactly once.
  EXPECT_EQ(Pass(), (Log{"x1", "u2", "u9", "d2", "d9"}));
  EXPECT_EQ(Pass(), (Log{"u2", "u9", "d2", "d9"}));
}

TEST_F(TaskListTest, NullCallbacksAreSkipped) {
  AddTask(1, nullptr, nullptr, nullptr)->state = kTaskRun;
  AddTask(1, nullptr, nullptr, nullptr)->state = kTaskRemove;
  EXPECT_EQ(Pass(), Log{});
}

TEST_F(TaskListTest, ClearDestroysEveryTaskOnceWhateverItsState) {
  for (uint8_t s = 0; s <= 4; ++s) Add(s, s)->state = s;
  g_log.clear();
  ClearTasks();
  EXPECT_EQ(g_log, (Log{"x0", "x1", "x2", "x3", "x4"}));
  EXPECT_EQ(g_TaskHead, nullptr);
  // Nothing is left to free: the leak checker of the sanitizer build sees to the rest.
  InitTaskList();
}

TEST_F(TaskListTest, PriorityTenOrMoreStillRunsBeforeTheTail) {
  Add(200, 7);
  Add(9, 8);
  EXPECT_EQ(Pass(), (Log{"u7", "u8", "d7", "d8"}));
  EXPECT_EQ(g_TaskTail->prev->userValue, 8u);
}

}  // namespace
