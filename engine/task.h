// The task list: the scheduler of the game's scenes. Nodes are kept sorted by priority
// (lower runs first, first added first among equals) between two sentinels. Main thread only.
#pragma once

#include <cstdint>

struct TaskNode;
using TaskUpdateFn = int (*)(TaskNode* node);
using TaskDestroyFn = int (*)(TaskNode* node);
using TaskDrawFn = void (*)(TaskNode* node);

// States: 0 update and draw, 1 neither, 2 draw only, 3 update only, 4 removed (destroy
// called, node freed) at the start of the next update pass.
enum : uint8_t {
  kTaskRun = 0,
  kTaskIdle = 1,
  kTaskDrawOnly = 2,
  kTaskUpdateOnly = 3,
  kTaskRemove = 4,
};

struct TaskNode {
  uint8_t priority;  // sentinels 0 (head) and 10 (tail); tasks 0..9
  uint8_t state;
  TaskNode* next;  // null only for the tail
  TaskNode* prev;  // null only for the head
  TaskUpdateFn update;
  TaskDestroyFn destroy;
  TaskDrawFn draw;
  uint32_t userValue;  // the owner's; not set by AddTask
};

extern TaskNode* g_TaskHead;
extern TaskNode* g_TaskTail;

void InitTaskList();
// Links a new node in state 0 after every node of equal or lower priority. A priority of
// 10 or more belongs to the tail and is clamped to 9, so such a task still runs.
TaskNode* AddTask(uint8_t priority, TaskUpdateFn update, TaskDestroyFn destroy, TaskDrawFn draw);
// One update pass: removes state-4 nodes, updates nodes in states 0 and 3. A node added
// directly after the one being updated is first updated in the next pass.
void RunTasks();
// Draws nodes in states 0 and 2, head to tail.
void DrawTasks();
// Destroys and frees every node, whatever its state, then the sentinels.
void ClearTasks();
